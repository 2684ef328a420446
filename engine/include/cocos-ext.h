// The engine extensions' umbrella header: table and scroll views, controls.
#pragma once
#include "cocos2d.h"
#if __has_include("CCScrollView.h")
#include "CCScrollView.h"
#endif
#if __has_include("CCTableViewCell.h")
#include "CCTableViewCell.h"
#endif
#if __has_include("CCTableView.h")
#include "CCTableView.h"
#endif
#if __has_include("CCControl.h")
#include "CCControl.h"
#endif
#if __has_include("CCControlSlider.h")
#include "CCControlSlider.h"
#endif
#if __has_include("CCControlSwitch.h")
#include "CCControlSwitch.h"
#endif
