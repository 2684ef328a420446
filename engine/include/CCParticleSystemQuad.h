// Particle systems read from the engine's particle .plist files, updated on the CPU and drawn
// as tinted quads of the particle texture (a soft round dot when the texture is missing).
#pragma once
#include <string>
#include <vector>
#include "CCNode.h"
#include "CCTexture2D.h"

NS_CC_BEGIN

enum { kCCParticleDurationInfinity = -1, kCCParticleStartSizeEqualToEndSize = -1 };
enum { kCCParticleModeGravity, kCCParticleModeRadius };
typedef enum { kCCPositionTypeFree, kCCPositionTypeRelative, kCCPositionTypeGrouped } tCCPositionType;

class CCParticleSystem : public CCNode {
public:
    ~CCParticleSystem() override;

    // A missing or unreadable file gives a system that emits nothing (logged once).
    bool initWithFile(const char* plistFile);
    bool initWithTotalParticles(unsigned int numberOfParticles);

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;

    // Stops emitting; the living particles run out their lives.
    void stopSystem();
    // Starts again from no particles.
    void resetSystem();
    bool isActive() const { return m_bIsActive; }
    bool isFull() const { return m_particles.size() >= m_uTotalParticles; }
    unsigned int getParticleCount() const { return (unsigned int)m_particles.size(); }
    unsigned int getTotalParticles() const { return m_uTotalParticles; }
    void setTotalParticles(unsigned int n);

    // With duration other than -1, the system removes itself from its parent once it has
    // stopped emitting and its last particle has died.
    void setAutoRemoveOnFinish(bool on) { m_bIsAutoRemoveOnFinish = on; }
    bool isAutoRemoveOnFinish() const { return m_bIsAutoRemoveOnFinish; }

    float getDuration() const { return m_fDuration; }
    void setDuration(float d) { m_fDuration = d; }
    float getEmissionRate() const { return m_fEmissionRate; }
    void setEmissionRate(float r) { m_fEmissionRate = r; }
    float getLife() const { return m_fLife; }
    void setLife(float l) { m_fLife = l; }
    float getLifeVar() const { return m_fLifeVar; }
    void setLifeVar(float l) { m_fLifeVar = l; }
    const CCPoint& getGravity() const { return m_tGravity; }
    void setGravity(const CCPoint& g) { m_tGravity = g; }
    const CCPoint& getPosVar() const { return m_tPosVar; }
    void setPosVar(const CCPoint& v) { m_tPosVar = v; }
    int getEmitterMode() const { return m_nEmitterMode; }
    tCCPositionType getPositionType() const { return m_ePositionType; }
    void setPositionType(tCCPositionType t) { m_ePositionType = t; }
    CCTexture2D* getTexture() { return m_pTexture; }
    void setTexture(CCTexture2D* texture);

protected:
    CCParticleSystem() = default;
    struct Particle {
        CCPoint pos, startPos;
        ccColor4F color, deltaColor;
        float size, deltaSize;
        float rotation, deltaRotation;
        float timeToLive;
        // gravity mode
        CCPoint dir;
        float radialAccel, tangentialAccel;
        // radius mode
        float angle, degreesPerSecond, radius, deltaRadius;
    };
    void addParticle();
    CCPoint emitterPosition();
    void finish();

    std::vector<Particle> m_particles;
    unsigned int m_uTotalParticles = 0;
    bool m_bIsActive = false;
    bool m_bIsAutoRemoveOnFinish = false;
    float m_fElapsed = 0;
    float m_fEmitCounter = 0;
    float m_fDuration = 0;
    float m_fEmissionRate = 0;
    tCCPositionType m_ePositionType = kCCPositionTypeFree;
    int m_nEmitterMode = kCCParticleModeGravity;
    CCPoint m_tSourcePosition, m_tPosVar;
    float m_fLife = 0, m_fLifeVar = 0;
    float m_fAngle = 0, m_fAngleVar = 0;
    float m_fStartSize = 0, m_fStartSizeVar = 0, m_fEndSize = 0, m_fEndSizeVar = 0;
    float m_fStartSpin = 0, m_fStartSpinVar = 0, m_fEndSpin = 0, m_fEndSpinVar = 0;
    ccColor4F m_tStartColor{1, 1, 1, 1}, m_tStartColorVar{0, 0, 0, 0};
    ccColor4F m_tEndColor{1, 1, 1, 1}, m_tEndColorVar{0, 0, 0, 0};
    // gravity mode
    CCPoint m_tGravity;
    float m_fSpeed = 0, m_fSpeedVar = 0;
    float m_fRadialAccel = 0, m_fRadialAccelVar = 0;
    float m_fTangentialAccel = 0, m_fTangentialAccelVar = 0;
    bool m_bRotationIsDir = false;
    // radius mode
    float m_fStartRadius = 0, m_fStartRadiusVar = 0, m_fEndRadius = 0, m_fEndRadiusVar = 0;
    float m_fRotatePerSecond = 0, m_fRotatePerSecondVar = 0;

    CCTexture2D* m_pTexture = nullptr;
    std::string m_sPlistFile;
};

class CCParticleSystemQuad : public CCParticleSystem {
public:
    static CCParticleSystemQuad* create(const char* plistFile);
    static CCParticleSystemQuad* create();
    void draw() override;

protected:
    CCParticleSystemQuad() = default;
};

NS_CC_END
