// The application: one object registered at construction, run by main().
#pragma once
#include "CCPlatformMacros.h"

NS_CC_BEGIN

enum ccLanguageType { kLanguageEnglish = 0, kLanguageChinese };
enum TargetPlatform { kTargetLinux = 1, kTargetIphone, kTargetIpad };

class CCApplication {
public:
    CCApplication();
    virtual ~CCApplication();
    static CCApplication* sharedApplication();

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // Calls applicationDidFinishLaunching, then turns frames until the director ends.
    int run();
    void setAnimationInterval(double interval);
    ccLanguageType getCurrentLanguage() { return kLanguageChinese; }
    TargetPlatform getTargetPlatform() { return kTargetLinux; }

    // Opens the URL in the desktop's browser (the null backend only records it).
    void OpenURL(const char* url);
    // A device identifier kept in the writable path, created once; null when unavailable.
    const char* GetDeviceID();

protected:
    static CCApplication* sm_pSharedApplication;
};

NS_CC_END
