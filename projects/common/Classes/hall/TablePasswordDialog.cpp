/*
 * Holds what the table-password dialogs share: scaled positions, buttons, the password field and
 * the modal touch registration. A subclass calls the helpers from its init, adds the results
 * itself and handles the clicks in OnMenuClick.
 */
#include "TablePasswordDialog.h"

#include <string>

#include "CommonFunction.h"
#include "CursorTextField.h"

USING_NS_CC;

namespace {

const int kTouchPriority = -256;
const int kMaxPasswordChars = 13;

}  // namespace

TablePasswordDialog::TablePasswordDialog(CCNode* pOwner)
    : GameLayer(pOwner), m_pConfirmMenu(nullptr), m_pCancelMenu(nullptr), m_pPassEdit(nullptr) {}

CCPoint TablePasswordDialog::Scaled(float x, float y) {
    // At a factor of 2, the design point (540, 460) becomes (270, 230).
    const float c = CCDirector::sharedDirector()->getContentScaleFactor();
    return CCPoint(x / c, y / c);
}

CCMenu* TablePasswordDialog::MakeButton(const char* pszName, const CCPoint& pos, int nTag) {
    const std::string strName = pszName;
    CCMenu* pMenu = CreateMenuButton((strName + "_normal.png").c_str(), (strName + "_click.png").c_str(), pos, this,
                                     menu_selector(TablePasswordDialog::OnMenuClick), nTag);
    // Lower numbers are served first. At the CCMenu default of -128 the buttons would come after
    // the layer, which claims and swallows every touch at -256, and would never react.
    if (pMenu != nullptr) pMenu->setTouchPriority(kTouchPriority);
    return pMenu;
}

CursorTextField* TablePasswordDialog::MakePassEdit(const char* pszPlaceHolder, const CCPoint& pos) {
    CursorTextField* pEdit = CursorTextField::create(pszPlaceHolder, "Arial", 280, 30);
    if (pEdit == nullptr) return nullptr;
    pEdit->SetInputMode(CursorTextField::kInputAlnum);
    pEdit->setPosition(pos);
    pEdit->SetMaxLength(kMaxPasswordChars);
    pEdit->setColorSpaceHolder(ccc3(255, 0, 0));
    pEdit->setColor(ccc3(255, 255, 255));
    pEdit->SetTouchInput(true);
    return pEdit;
}

void TablePasswordDialog::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addModalDelegate(this, kTouchPriority);
}
