// One finger (or the mouse) on the screen, and the event argument of the touch callbacks.
#pragma once
#include "CCObject.h"
#include "CCGeometry.h"

NS_CC_BEGIN

class CCTouch : public CCObject {
public:
    CCTouch() = default;
    int getID() const { return m_nId; }
    // Locations in the design space's GL coordinates (origin bottom left).
    CCPoint getLocation() const;
    CCPoint getPreviousLocation() const;
    CCPoint getStartLocation() const;
    CCPoint getDelta() const { return getLocation() - getPreviousLocation(); }
    // Locations in view coordinates (origin top left).
    CCPoint getLocationInView() const { return m_point; }
    CCPoint getPreviousLocationInView() const { return m_prevPoint; }
    CCPoint getStartLocationInView() const { return m_startPoint; }

    void setTouchInfo(int id, float x, float y);  // view coordinates

private:
    int m_nId = 0;
    bool m_startPointCaptured = false;
    CCPoint m_startPoint, m_point, m_prevPoint;
};

class CCEvent : public CCObject {};

class CCAcceleration {
public:
    double x = 0, y = 0, z = 0, timestamp = 0;
};

NS_CC_END
