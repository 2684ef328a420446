// Shared pieces of the hall tests: a running scene with a fresh network state and remembered
// accounts, positions of a screen's buttons and fields in the window, the message boxes shown,
// and the sounds played.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../net/loopback_peer.h"
#include "../net/net_sink_support.h"
#include "AlertMessageLayer.h"
#include "CursorTextField.h"
#include "GlobalUnits.h"
#include "LobbyViewManager.h"
#include "CommonFunction.h"
#include "LocalData.h"
#include "LoginLayer.h"
#include "WireReader.h"
#include "cocos2d.h"

namespace halltest {

// A message box as the player sees it.
struct Box {
    std::string text;
    int face;
};

inline std::vector<Box> Boxes(cocos2d::CCNode* pNode) {
    std::vector<Box> boxes;
    if (pNode == nullptr || pNode->getChildren() == nullptr) return boxes;
    cocos2d::CCArray* pChildren = pNode->getChildren();
    for (unsigned int i = 0; i < pChildren->count(); ++i) {
        if (auto* pBox = dynamic_cast<AlertMessageLayer*>(pChildren->objectAtIndex(i)))
            boxes.push_back({pBox->m_vecMessages.empty() ? std::string() : pBox->m_vecMessages[0], pBox->m_nFace});
    }
    return boxes;
}

// Window position of a point in a node's space.
inline cocos2d::CCPoint World(cocos2d::CCNode* pNode, const cocos2d::CCPoint& local) {
    return pNode->convertToWorldSpace(local);
}

// Centre of the item of the one-item menu tagged nTag among pParent's children.
inline cocos2d::CCPoint ButtonCentre(cocos2d::CCNode* pParent, int nTag) {
    cocos2d::CCNode* pMenu = pParent != nullptr ? pParent->getChildByTag(nTag) : nullptr;
    EXPECT_NE(pMenu, nullptr) << "no button " << nTag;
    if (pMenu == nullptr || pMenu->getChildren() == nullptr || pMenu->getChildren()->count() == 0)
        return cocos2d::CCPoint(-1000, -1000);
    auto* pItem = static_cast<cocos2d::CCNode*>(pMenu->getChildren()->objectAtIndex(0));
    const cocos2d::CCSize size = pItem->getContentSize();
    return World(pItem, cocos2d::CCPoint(size.width / 2, size.height / 2));
}

inline void TapAt(const cocos2d::CCPoint& p) { testsupport::tap(p.x, p.y); }

// A point inside a text field's touch area.
inline cocos2d::CCPoint FieldPoint(CursorTextField* pField) { return World(pField, cocos2d::CCPoint(20, 10)); }

// Effects played whose file name ends in the text ("buttonMusic.mp3").
inline int EffectsPlayed(const std::string& strEnd) {
    int n = 0;
    for (const auto& s : testsupport::nullBackend()->sounds) {
        if (s.kind != cocos2d::backend::SoundRecord::Effect) continue;
        if (s.path.size() >= strEnd.size() && s.path.compare(s.path.size() - strEnd.size(), strEnd.size(), strEnd) == 0)
            ++n;
    }
    return n;
}

// Writes the remembered accounts as a logon would leave them (most recent first).
inline void Remember(const std::vector<tagAccountInfo>& accounts) {
    g_GlobalUnits.m_vecAccount = accounts;
    g_GlobalUnits.SaveAccountList();
    g_GlobalUnits.m_vecAccount.clear();
}

inline tagAccountInfo Account(const char* pszAccount, const char* pszPassword, bool bSave) {
    tagAccountInfo a = {};
    CopyFieldText(a.szAccount, pszAccount);
    CopyFieldText(a.szPassword, pszPassword);
    a.cbSavePassword = bSave ? 1 : 0;
    return a;
}

inline int s_nQuits = 0;
inline void CountQuit() { ++s_nQuits; }

// A running scene, no lobby reachable (the lobby port refuses), no remembered account.
class HallTest : public nettest::NetSinkTest {
protected:
    void SetUp() override {
        NetSinkTest::SetUp();
        Remember({});
        s_nQuits = 0;
        LoginLayer::s_pfnQuit = CountQuit;
        g_GlobalUnits.m_vecNotice.clear();
        g_GlobalUnits.m_bBankUnlocked = false;
        g_GlobalUnits.m_bFunctionVisible = false;
        m_Addresses.clear();
        for (int i = 0; i < LobbySocketSink::LOBBY_SERVER_COUNT; ++i)
            m_Addresses.push_back(LobbySocketSink::GetServerAddress(i));
    }
    void TearDown() override {
        NetSinkTest::TearDown();
        for (size_t i = 0; i < m_Addresses.size(); ++i)
            LobbySocketSink::SetServerAddress(static_cast<int>(i), m_Addresses[i].c_str());
        CLobbyViewManager* pViews = CLobbyViewManager::getInstance();
        pViews->SetLobbyLayer(nullptr);
        pViews->SetGameKind(nullptr);
        pViews->SetGameRoom(nullptr);
        pViews->SetGameTable(nullptr);
        g_GlobalUnits.m_vecAccount.clear();
        g_GlobalUnits.m_vecKindScore.clear();
        g_GlobalUnits.m_bTransferring = false;
        g_GlobalUnits.m_nPendingTransfer = 0;
    }

    // Every built-in lobby address names 127.0.0.1 at the port.
    void PointLobbyAt(WORD wPort) {
        for (int i = 0; i < LobbySocketSink::LOBBY_SERVER_COUNT; ++i) LobbySocketSink::SetServerAddress(i, "127.0.0.1");
        LobbySocketSink::SetServerPort(wPort);
    }

    // The login screen on the scene, its panel grown to full size.
    LoginLayer* ShowLogin() {
        LoginLayer* pLogin = LoginLayer::create(m_pScene);
        testsupport::advance(0.6f);
        return pLogin;
    }

    cocos2d::CCNode* LoginPanel(LoginLayer* pLogin) { return pLogin->getChildByTag(pLogin->m_nLoginPanelTag); }
    cocos2d::CCNode* RegisterPanel(LoginLayer* pLogin) { return pLogin->getChildByTag(pLogin->m_nRegisterPanelTag); }

    void TapButton(cocos2d::CCNode* pParent, int nTag) { TapAt(ButtonCentre(pParent, nTag)); }

    // Taps the field open and types into it.
    void TypeInto(CursorTextField* pField, const std::string& strText) {
        TapAt(FieldPoint(pField));
        testsupport::typeText(strText);
    }

private:
    std::vector<std::string> m_Addresses;
};

}  // namespace halltest
