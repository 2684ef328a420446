// Helpers shared by the action sources.
#pragma once
#include "CCObject.h"

NS_CC_BEGIN
namespace actions {

// The copy protocol: a subclass passes its own new object down in the zone, so every
// class in the chain fills in its part of the same copy.
template <class T>
T* copyObject(CCZone* pZone) {
    return (pZone && pZone->m_pCopyObject) ? static_cast<T*>(pZone->m_pCopyObject) : new T();
}

// Elapsed times are sums of float frame steps; a time within this many seconds of a
// boundary counts as having reached it, so 3 steps of 0.1 s reach 0.3 s.
constexpr double kTimeEpsilon = 1e-5;

}  // namespace actions
NS_CC_END
