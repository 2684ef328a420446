// The engine's umbrella header.
#pragma once
#include "CCPlatformMacros.h"
#include "CCGeometry.h"
#include "CCObject.h"
#include "CCArray.h"
#include "CCNode.h"
#include "CCScheduler.h"
#include "CCActionManager.h"
#include "CCDirector.h"
#include "CCScene.h"
#include "CCTouch.h"
#include "CCTouchDispatcher.h"
#include "CCKeypadDispatcher.h"
#include "CCIMEDispatcher.h"
#include "CCApplication.h"
#include "CCEGLView.h"
#include "CCRenderer.h"
#include "EngineBackend.h"
// Headers still being written are picked up as they appear.
#if __has_include("CCAction.h")
#include "CCAction.h"
#endif
#if __has_include("CCActionInterval.h")
#include "CCActionInterval.h"
#endif
#if __has_include("CCActionInstant.h")
#include "CCActionInstant.h"
#endif
#if __has_include("CCAnimation.h")
#include "CCAnimation.h"
#endif
#if __has_include("CCAnimationCache.h")
#include "CCAnimationCache.h"
#endif
#if __has_include("CCLayer.h")
#include "CCLayer.h"
#endif
#if __has_include("CCMenu.h")
#include "CCMenu.h"
#endif
#if __has_include("CCMenuItem.h")
#include "CCMenuItem.h"
#endif
#if __has_include("CCTextFieldTTF.h")
#include "CCTextFieldTTF.h"
#endif
#if __has_include("CCTexture2D.h")
#include "CCTexture2D.h"
#endif
#if __has_include("CCTextureCache.h")
#include "CCTextureCache.h"
#endif
#if __has_include("CCSprite.h")
#include "CCSprite.h"
#endif
#if __has_include("CCSpriteFrame.h")
#include "CCSpriteFrame.h"
#endif
#if __has_include("CCSpriteFrameCache.h")
#include "CCSpriteFrameCache.h"
#endif
#if __has_include("CCLabelTTF.h")
#include "CCLabelTTF.h"
#endif
#if __has_include("CCLabelBMFont.h")
#include "CCLabelBMFont.h"
#endif
#if __has_include("CCRenderTexture.h")
#include "CCRenderTexture.h"
#endif
#if __has_include("CCClippingNode.h")
#include "CCClippingNode.h"
#endif
#if __has_include("CCParticleSystemQuad.h")
#include "CCParticleSystemQuad.h"
#endif
#if __has_include("CCUserDefault.h")
#include "CCUserDefault.h"
#endif
#if __has_include("CCFileUtils.h")
#include "CCFileUtils.h"
#endif
#if __has_include("CCSAXParser.h")
#include "CCSAXParser.h"
#endif
