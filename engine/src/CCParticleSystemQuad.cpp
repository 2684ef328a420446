// Particle systems from the engine's particle .plist (a dictionary of numbers and strings):
//   maxParticles, duration (-1: endless), emissionRate (else maxParticles / particleLifespan),
//   emitterType (0 gravity, 1 radius), angle, angleVariance, particleLifespan,
//   particleLifespanVariance, sourcePositionx/y (the node's position), sourcePositionVariancex/y,
//   startColorRed/Green/Blue/Alpha and finishColor... (0..1) with ...Variance... forms,
//   startParticleSize, finishParticleSize (-1: keep the start size) and their Variance,
//   rotationStart, rotationEnd and their Variance (degrees),
//   gravity mode: gravityx, gravityy, speed, speedVariance, radialAcceleration,
//     radialAccelVariance, tangentialAcceleration, tangentialAccelVariance, rotationIsDir,
//   radius mode: maxRadius, maxRadiusVariance, minRadius, rotatePerSecond,
//     rotatePerSecondVariance,
//   textureFileName: the particle picture, in the folder of the .plist.
// Blend functions are not used: particles are alpha-blended.
#include "CCParticleSystemQuad.h"
#include "CCResourceAudit.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include "CCFileUtils.h"
#include "CCRenderer.h"
#include "CCTextureCache.h"
#include "PlistReader.h"

NS_CC_BEGIN

namespace {

// More particles than this in one system is a broken file.
const unsigned int kMaxParticles = 10000;

// Each call advances the random sequence, so adding, removing or reordering calls changes the
// particles a given seed produces.
float randomMinus1To1() { return CCRANDOM_MINUS1_1(); }

float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// Joins the prefix with Red, Green, Blue and Alpha; def fills each absent component separately.
ccColor4F colorFrom(const plist::Value& d, const char* prefix, float def) {
    std::string p(prefix);
    return ccc4f(d.floatFor((p + "Red").c_str(), def), d.floatFor((p + "Green").c_str(), def),
                 d.floatFor((p + "Blue").c_str(), def), d.floatFor((p + "Alpha").c_str(), def));
}

// A white dot fading out towards its rim, drawn for particles whose picture is missing.
CCTexture2D* softDot() {
    // Kept for the life of the process (never destroyed, so never dangling at exit).
    static auto* s_dots = new std::map<backend::Backend*, CCTexture2D*>();
    backend::Backend* b = backend::activeBackend();
    // One dot is kept for each backend, since a texture made through one is not looked up for
    // another. A failed creation is stored as null and not tried again.
    auto it = s_dots->find(b);
    if (it != s_dots->end()) return it->second;
    const int n = 32;
    backend::Image image;
    image.width = image.height = n;
    image.rgba.resize(n * n * 4);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Pixel centres are mapped to -1..1, so the distance from the middle is 1 at the rim.
            // Squaring the falloff softens the edge: pixel (16, 16) gets alpha 232, and the
            // corners, beyond distance 1, get 0.
            float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
            float f = std::max(0.0f, 1 - std::sqrt(dx * dx + dy * dy));
            uint8_t* px = &image.rgba[(size_t)(y * n + x) * 4];
            px[0] = px[1] = px[2] = 255;
            px[3] = (uint8_t)(f * f * 255);
        }
    }
    CCTexture2D* texture = new CCTexture2D();
    if (!texture->initWithImage(image, CCSize((float)n, (float)n))) CC_SAFE_RELEASE_NULL(texture);
    (*s_dots)[b] = texture;
    return texture;
}

}  // namespace

CCParticleSystem::~CCParticleSystem() { CC_SAFE_RELEASE(m_pTexture); }

// Resets the running state, the duration and the emitter mode, so it has to run before those
// values are set from a file. The count is capped at kMaxParticles.
bool CCParticleSystem::initWithTotalParticles(unsigned int numberOfParticles) {
    m_uTotalParticles = std::min(numberOfParticles, kMaxParticles);
    m_particles.clear();
    m_bIsActive = true;
    m_fDuration = kCCParticleDurationInfinity;
    m_fElapsed = 0;
    m_fEmitCounter = 0;
    m_ePositionType = kCCPositionTypeFree;
    m_nEmitterMode = kCCParticleModeGravity;
    return true;
}

void CCParticleSystem::setTotalParticles(unsigned int n) {
    m_uTotalParticles = std::min(n, kMaxParticles);
    // Lowering the limit drops particles from the end of the list at once. That is not strictly
    // the newest ones, because removal in update reorders the list.
    if (m_particles.size() > m_uTotalParticles) m_particles.resize(m_uTotalParticles);
}

bool CCParticleSystem::initWithFile(const char* plistFile) {
    m_sPlistFile = plistFile ? plistFile : "";
    std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(m_sPlistFile);
    plist::Value d;
    // An empty name, an unreadable file and a root that is not a dictionary all take the same
    // failure path.
    if (m_sPlistFile.empty() || !plist::readFile(fullPath, &d) || !d.isDict()) {
        CCLogOnce(("particles:" + m_sPlistFile).c_str(), "missing or unreadable particle file: %s", m_sPlistFile.c_str());
        noteMissingResource("particles", m_sPlistFile);
        // Emits nothing and counts as finished at once.
        initWithTotalParticles(0);
        // These two lines must follow the init call, which has just set an endless duration and
        // the active flag.
        m_fDuration = 0;
        m_bIsActive = false;
        return false;
    }
    float maxParticles = d.floatFor("maxParticles", 0);
    // The cap is applied while the value is still a float, because converting a float too large
    // for unsigned int is undefined. Zero, negative and NaN values give no particles.
    initWithTotalParticles(maxParticles > 0 ? (unsigned int)std::min(maxParticles, (float)kMaxParticles) : 0);
    m_fAngle = d.floatFor("angle");
    m_fAngleVar = d.floatFor("angleVariance");
    m_fDuration = d.floatFor("duration", -1);
    m_tStartColor = colorFrom(d, "startColor", 1);
    m_tStartColorVar = colorFrom(d, "startColorVariance", 0);
    m_tEndColor = colorFrom(d, "finishColor", 1);
    m_tEndColorVar = colorFrom(d, "finishColorVariance", 0);
    m_fStartSize = d.floatFor("startParticleSize");
    m_fStartSizeVar = d.floatFor("startParticleSizeVariance");
    m_fEndSize = d.floatFor("finishParticleSize", kCCParticleStartSizeEqualToEndSize);
    m_fEndSizeVar = d.floatFor("finishParticleSizeVariance");
    setPosition(CCPoint(d.floatFor("sourcePositionx"), d.floatFor("sourcePositiony")));
    m_tPosVar = CCPoint(d.floatFor("sourcePositionVariancex"), d.floatFor("sourcePositionVariancey"));
    m_fStartSpin = d.floatFor("rotationStart");
    m_fStartSpinVar = d.floatFor("rotationStartVariance");
    m_fEndSpin = d.floatFor("rotationEnd");
    m_fEndSpinVar = d.floatFor("rotationEndVariance");
    // Any value other than the radius mode falls back to gravity.
    m_nEmitterMode = d.intFor("emitterType", kCCParticleModeGravity) == kCCParticleModeRadius ? kCCParticleModeRadius
                                                                                                : kCCParticleModeGravity;
    m_tGravity = CCPoint(d.floatFor("gravityx"), d.floatFor("gravityy"));
    m_fSpeed = d.floatFor("speed");
    m_fSpeedVar = d.floatFor("speedVariance");
    m_fRadialAccel = d.floatFor("radialAcceleration");
    m_fRadialAccelVar = d.floatFor("radialAccelVariance");
    m_fTangentialAccel = d.floatFor("tangentialAcceleration");
    m_fTangentialAccelVar = d.floatFor("tangentialAccelVariance");
    // An absent key leaves the member as it was.
    if (const plist::Value* v = d.find("rotationIsDir")) m_bRotationIsDir = v->asBool();
    m_fStartRadius = d.floatFor("maxRadius");
    m_fStartRadiusVar = d.floatFor("maxRadiusVariance");
    m_fEndRadius = d.floatFor("minRadius");
    m_fEndRadiusVar = 0;
    m_fRotatePerSecond = d.floatFor("rotatePerSecond");
    m_fRotatePerSecondVar = d.floatFor("rotatePerSecondVariance");
    // A negative lifespan becomes 0, which also keeps it out of the division for the default rate
    // below.
    m_fLife = std::max(0.0f, d.floatFor("particleLifespan"));
    m_fLifeVar = d.floatFor("particleLifespanVariance");
    float rate = d.floatFor("emissionRate", 0);
    // The default rate replaces the full set once per lifespan: 100 particles living 2 seconds
    // gives 50 a second. With no lifespan either, the rate is 0 and update emits nothing.
    m_fEmissionRate = rate > 0 ? rate : (m_fLife > 0 ? (float)m_uTotalParticles / m_fLife : 0);

    std::string textureName = d.stringFor("textureFileName");
    if (!textureName.empty()) {
        size_t slash = fullPath.rfind('/');
        // A relative picture name is resolved against the folder of the particle file:
        // fx/fire.plist with spark.png gives fx/spark.png. A name starting with a slash is kept.
        if (textureName[0] != '/' && slash != std::string::npos) textureName = fullPath.substr(0, slash + 1) + textureName;
        setTexture(CCTextureCache::sharedTextureCache()->addImage(textureName.c_str()));
    }
    return true;
}

void CCParticleSystem::setTexture(CCTexture2D* texture) {
    // Retaining before releasing keeps the texture alive when the same one is set again.
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;
}

void CCParticleSystem::onEnter() {
    CCNode::onEnter();
    scheduleUpdateWithPriority(1);
}

void CCParticleSystem::onExit() {
    unscheduleUpdate();
    CCNode::onExit();
}

// Ends emission only. Particles already alive go on moving and ageing in update until their time
// runs out.
void CCParticleSystem::stopSystem() {
    m_bIsActive = false;
    m_fElapsed = m_fDuration;
    m_fEmitCounter = 0;
}

void CCParticleSystem::resetSystem() {
    m_bIsActive = true;
    m_fElapsed = 0;
    m_fEmitCounter = 0;
    m_particles.clear();
}

// The reference point that draw compares with the one saved at birth: world position for free
// systems, the node's position within its parent for relative ones, and a constant zero for the
// rest.
CCPoint CCParticleSystem::emitterPosition() {
    if (m_ePositionType == kCCPositionTypeFree) return convertToWorldSpace(CCPointZero);
    if (m_ePositionType == kCCPositionTypeRelative) return getPosition();
    return CCPointZero;
}

void CCParticleSystem::addParticle() {
    if (isFull()) return;
    Particle p;
    // Variance can push the lifespan down to 0; such a particle is removed by the next ageing pass
    // in update.
    p.timeToLive = std::max(0.0f, m_fLife + m_fLifeVar * randomMinus1To1());
    // One draw a statement: draws made as arguments of one call come in the order the compiler
    // chooses, and one seed would emit different particles in a g++ and a clang build.
    const float dx = randomMinus1To1();
    const float dy = randomMinus1To1();
    p.pos = CCPoint(m_tSourcePosition.x + m_tPosVar.x * dx, m_tSourcePosition.y + m_tPosVar.y * dy);
    auto vary = [](const ccColor4F& base, const ccColor4F& var) {
        const float dr = randomMinus1To1();
        const float dg = randomMinus1To1();
        const float db = randomMinus1To1();
        const float da = randomMinus1To1();
        return ccc4f(clamp01(base.r + var.r * dr), clamp01(base.g + var.g * dg), clamp01(base.b + var.b * db),
                     clamp01(base.a + var.a * da));
    };
    ccColor4F start = vary(m_tStartColor, m_tStartColorVar);
    ccColor4F end = vary(m_tEndColor, m_tEndColorVar);
    // Rates below are total change divided by life, so alpha 1 to 0 over 2 seconds changes by -0.5
    // a second. The stand-by value 1 avoids dividing by a zero lifespan.
    float life = p.timeToLive > 0 ? p.timeToLive : 1;
    p.color = start;
    p.deltaColor = ccc4f((end.r - start.r) / life, (end.g - start.g) / life, (end.b - start.b) / life,
                         (end.a - start.a) / life);
    float startSize = std::max(0.0f, m_fStartSize + m_fStartSizeVar * randomMinus1To1());
    p.size = startSize;
    // This case makes no random draw, so the two branches leave the random sequence at different
    // places.
    if (m_fEndSize == kCCParticleStartSizeEqualToEndSize) {
        p.deltaSize = 0;
    } else {
        float endSize = std::max(0.0f, m_fEndSize + m_fEndSizeVar * randomMinus1To1());
        p.deltaSize = (endSize - startSize) / life;
    }
    float startSpin = m_fStartSpin + m_fStartSpinVar * randomMinus1To1();
    float endSpin = m_fEndSpin + m_fEndSpinVar * randomMinus1To1();
    p.rotation = startSpin;
    p.deltaRotation = (endSpin - startSpin) / life;
    p.startPos = emitterPosition();
    // From here on the angle is in radians.
    float a = CC_DEGREES_TO_RADIANS(m_fAngle + m_fAngleVar * randomMinus1To1());
    p.dir = CCPointZero;
    p.radialAccel = p.tangentialAccel = 0;
    p.angle = p.degreesPerSecond = p.radius = p.deltaRadius = 0;
    if (m_nEmitterMode == kCCParticleModeGravity) {
        float speed = m_fSpeed + m_fSpeedVar * randomMinus1To1();
        p.dir = CCPoint(std::cos(a), std::sin(a)) * speed;
        p.radialAccel = m_fRadialAccel + m_fRadialAccelVar * randomMinus1To1();
        p.tangentialAccel = m_fTangentialAccel + m_fTangentialAccelVar * randomMinus1To1();
        // The minus sign matches the one in draw: a particle flying straight up has direction 90
        // and gets rotation -90, which draw turns back into 90, pointing the picture's x axis
        // along the flight.
        if (m_bRotationIsDir) p.rotation = -CC_RADIANS_TO_DEGREES(p.dir.getAngle());
    } else {
        p.radius = m_fStartRadius + m_fStartRadiusVar * randomMinus1To1();
        float endRadius = m_fEndRadius + m_fEndRadiusVar * randomMinus1To1();
        p.deltaRadius = (endRadius - p.radius) / life;
        p.angle = a;
        // Despite the name, the stored value is in radians per second, as update adds it straight
        // to the angle.
        p.degreesPerSecond = CC_DEGREES_TO_RADIANS(m_fRotatePerSecond + m_fRotatePerSecondVar * randomMinus1To1());
    }
    m_particles.push_back(p);
}

void CCParticleSystem::update(float dt) {
    // Written as a negation so that NaN as well as negative steps become 0.
    if (!(dt > 0)) dt = 0;
    if (m_bIsActive && m_fEmissionRate > 0) {
        float rate = 1.0f / m_fEmissionRate;
        // Time spent full is not saved up, so there is no burst of overdue particles once places
        // become free.
        if (!isFull()) m_fEmitCounter += dt;
        // Whole intervals are spent and the remainder carries over. At 50 a second the interval is
        // 0.02, so a step of 0.05 emits two particles and keeps 0.01.
        while (!isFull() && m_fEmitCounter > rate) {
            addParticle();
            m_fEmitCounter -= rate;
        }
        m_fElapsed += dt;
        // Checked after emission, so the step that passes the end of the duration still emits.
        if (m_fDuration != kCCParticleDurationInfinity && m_fDuration < m_fElapsed) stopSystem();
    } else if (m_bIsActive && m_fDuration != kCCParticleDurationInfinity) {
        // Nothing to emit: the system ends when its duration has passed.
        m_fElapsed += dt;
        if (m_fDuration < m_fElapsed) stopSystem();
    }
    // New particles are aged in the same step that emitted them, by the full dt.
    for (size_t i = 0; i < m_particles.size();) {
        Particle& p = m_particles[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // The last particle fills the gap, making removal cheap at the cost of order. The
            // index stays put so that the moved particle is processed too.
            p = m_particles.back();
            m_particles.pop_back();
            continue;
        }
        if (m_nEmitterMode == kCCParticleModeGravity) {
            CCPoint radial;
            // At the exact emitter centre there is no outward direction; radial and tangential
            // pull are then skipped and only gravity acts.
            if (p.pos.x != 0 || p.pos.y != 0) radial = p.pos.normalize();
            CCPoint tangential(-radial.y, radial.x);
            CCPoint accel = radial * p.radialAccel + tangential * p.tangentialAccel + m_tGravity;
            // Velocity is updated before position, so the new speed already counts in this step.
            p.dir = p.dir + accel * dt;
            p.pos = p.pos + p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            // The position is rebuilt from angle and radius each step, replacing the starting
            // offset chosen in addParticle. Angle 0 with radius 50 lies at (-50, 0).
            p.pos = CCPoint(-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius);
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }
    // Waits for the last particle to die before leaving the scene. The parent test guards finish,
    // which uses m_pParent unchecked.
    if (!m_bIsActive && m_particles.empty() && m_bIsAutoRemoveOnFinish && m_pParent) finish();
}

void CCParticleSystem::finish() {
    unscheduleUpdate();
    // Removal may drop the last reference; the pool keeps the system until the frame ends.
    retain();
    m_pParent->removeChild(this, true);
    // Balances the retain above, but only when the pool is drained, so the object is still valid
    // when control returns to update.
    autorelease();
}

// ---- drawing ----------------------------------------------------------------------

CCParticleSystemQuad* CCParticleSystemQuad::create(const char* plistFile) {
    CCParticleSystemQuad* system = new CCParticleSystemQuad();
    // The result is not checked: a missing file still yields a valid, inactive system instead of
    // null.
    system->initWithFile(plistFile);
    system->autorelease();
    return system;
}

CCParticleSystemQuad* CCParticleSystemQuad::create() {
    CCParticleSystemQuad* system = new CCParticleSystemQuad();
    system->initWithTotalParticles(0);
    system->autorelease();
    return system;
}

void CCParticleSystemQuad::draw() {
    if (m_particles.empty()) return;
    CCTexture2D* texture = m_pTexture ? m_pTexture : softDot();
    backend::TextureId id = texture ? texture->getName() : 0;
    CCRenderer* renderer = CCRenderer::sharedRenderer();
    const ccColor3B& tint = getDisplayedColor();
    float opacity = getDisplayedOpacity() / 255.0f;
    // Free particles stay where they were emitted when the emitter moves on.
    CCPoint current = emitterPosition();
    bool shift = m_ePositionType != kCCPositionTypeGrouped;
    for (const Particle& p : m_particles) {
        // Cancels the emitter's movement since birth. Born with the emitter at x 100 and offset 5,
        // a particle is drawn at 5 - 30 = -25 once the emitter reaches 130, which is still 105
        // outside.
        CCPoint pos = shift ? p.pos - (current - p.startPos) : p.pos;
        float half = p.size / 2;
        // The tint is 0..255 and the particle colour 0..1, so their product is already a byte
        // value. Alpha needs the factor 255 because opacity was scaled down to 0..1.
        ccColor4B c = {(GLubyte)(clamp01(p.color.r) * tint.r), (GLubyte)(clamp01(p.color.g) * tint.g),
                       (GLubyte)(clamp01(p.color.b) * tint.b), (GLubyte)(clamp01(p.color.a) * opacity * 255)};
        // Unrotated particles skip the transform push and pop.
        if (p.rotation == 0) {
            renderer->drawQuad(id, CCRect(pos.x - half, pos.y - half, p.size, p.size), 0, 0, 1, 1, c);
            continue;
        }
        // Positive rotation is clockwise with y pointing up, the opposite of the matrix's sense,
        // hence the minus.
        float r = -CC_DEGREES_TO_RADIANS(p.rotation);
        float cr = std::cos(r), sr = std::sin(r);
        renderer->pushTransform(CCAffineTransformMake(cr, sr, -sr, cr, pos.x, pos.y));
        // Centred on the origin so that the quad turns about its own middle; the transform carries
        // it to pos.
        renderer->drawQuad(id, CCRect(-half, -half, p.size, p.size), 0, 0, 1, 1, c);
        renderer->popTransform();
    }
}

NS_CC_END
