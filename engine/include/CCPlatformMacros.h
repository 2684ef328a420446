// Namespaces, logging and the small macros the game code expects from the engine.
#pragma once
#include <cassert>
#include <cstdio>

#define NS_CC_BEGIN namespace cocos2d {
#define NS_CC_END }
#define USING_NS_CC using namespace cocos2d
#define NS_CC_EXT_BEGIN namespace cocos2d { namespace extension {
#define NS_CC_EXT_END } }
#define USING_NS_CC_EXT using namespace cocos2d::extension

#define CC_DLL
#define CC_UNUSED_PARAM(x) (void)(x)
#define CCAssert(cond, msg) assert(cond)
#define CC_BREAK_IF(cond) if (cond) break

#define CC_SAFE_DELETE(p) do { delete (p); (p) = nullptr; } while (0)
#define CC_SAFE_DELETE_ARRAY(p) do { delete[] (p); (p) = nullptr; } while (0)
#define CC_SAFE_RELEASE(p) do { if (p) { (p)->release(); } } while (0)
#define CC_SAFE_RELEASE_NULL(p) do { if (p) { (p)->release(); (p) = nullptr; } } while (0)
#define CC_SAFE_RETAIN(p) do { if (p) { (p)->retain(); } } while (0)

#define CC_PROPERTY_READONLY(varType, varName, funName) \
protected: varType varName; \
public: virtual varType get##funName(void);

#define CC_SYNTHESIZE(varType, varName, funName) \
protected: varType varName; \
public: virtual varType get##funName(void) const { return varName; } \
public: virtual void set##funName(varType var) { varName = var; }

#define CC_SYNTHESIZE_READONLY(varType, varName, funName) \
protected: varType varName; \
public: virtual varType get##funName(void) const { return varName; }

#define CREATE_FUNC(__TYPE__) \
static __TYPE__* create() \
{ \
    __TYPE__* pRet = new __TYPE__(); \
    if (pRet && pRet->init()) { pRet->autorelease(); return pRet; } \
    delete pRet; \
    return nullptr; \
}

#define CC_DEGREES_TO_RADIANS(__ANGLE__) ((__ANGLE__) * 0.01745329252f)
#define CC_RADIANS_TO_DEGREES(__ANGLE__) ((__ANGLE__) * 57.29577951f)
#define CCRANDOM_0_1() ((float)rand() / (float)RAND_MAX)
#define CCRANDOM_MINUS1_1() ((2.0f * ((float)rand() / (float)RAND_MAX)) - 1.0f)

namespace cocos2d {
// Console line, printf style. Goes to standard error with an engine prefix.
void CCLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Logs a line only the first time a given key is seen (missing images, sounds, ...).
void CCLogOnce(const char* key, const char* format, ...) __attribute__((format(printf, 2, 3)));
}  // namespace cocos2d
