/*
 * Builds two-image buttons whose clicks reach OnMenuClick through virtual dispatch, so a
 * subclass's override receives them.
 */
#include "NewGameLayer.h"

#include <string>

#include "CommonFunction.h"

USING_NS_CC;

CCMenu* NewGameLayer::MakeButton(const char* pszName, const CCPoint& pos, int nTag) {
    // Constructing a std::string from a null pointer is undefined, so null becomes an empty name.
    const std::string strName = pszName ? pszName : "";
    CCMenu* pMenu = CreateMenuButton((strName + "_normal.png").c_str(), (strName + "_click.png").c_str(), pos, this,
                                     menu_selector(NewGameLayer::OnMenuClick), nTag);
    if (pMenu != nullptr) pMenu->setTouchPriority(-385);
    return pMenu;
}
