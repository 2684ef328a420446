// Particle systems: reading the .plist, emitting, gravity, finishing and removing themselves.
#include <cstdlib>

#include "drawables_test_util.h"

using namespace cocos2d;
using drawtest::DrawablesTest;

namespace {

// The zero variances and zero speed leave gravity as the one thing that moves a particle, and make
// each life exactly as long as given, so the tests can count on times. extra goes last into the
// same dict, where a caller can add keys or repeat one from above.
std::string particlePlist(float duration, float life, const std::string& extra = "") {
    // std::to_string writes a float with six decimals, so a tiny value such as 1e-30f reaches the
    // file as 0.000000.
    auto real = [](const char* key, float v) {
        return std::string("<key>") + key + "</key><real>" + std::to_string(v) + "</real>";
    };
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" +
           real("maxParticles", 20) + real("duration", duration) + real("particleLifespan", life) +
           real("particleLifespanVariance", 0) + real("emitterType", 0) + real("angle", 90) +
           real("angleVariance", 0) + real("speed", 0) + real("speedVariance", 0) + real("gravityx", 0) +
           real("gravityy", -100) + real("startParticleSize", 16) + real("finishParticleSize", -1) +
           real("startColorRed", 1) + real("startColorGreen", 0.5f) + real("startColorBlue", 0) +
           real("startColorAlpha", 1) + real("finishColorAlpha", 0) + real("sourcePositionx", 5) +
           real("sourcePositiony", 6) + "<key>textureFileName</key><string>coin_missing.png</string>" + extra +
           "</dict></plist>";
}

// Lets a test look at the particles.
class ProbeSystem : public CCParticleSystemQuad {
public:
    // The system comes back autoreleased, so a test that reads it after it may have left the scene
    // has to retain it first.
    static ProbeSystem* create(const char* file) {
        ProbeSystem* s = new ProbeSystem();
        s->initWithFile(file);
        s->autorelease();
        return s;
    }
    // With no particles this gives 1e9, so a check that something has fallen below zero fails
    // instead of passing on an empty system.
    float lowestY() const {
        float y = 1e9f;
        for (const Particle& p : m_particles) y = std::min(y, p.pos.y);
        return y;
    }
    // Emits outside of any tick, so the particle is seen as it was drawn, before gravity or ageing
    // touch it. The reference points into m_particles: read it before the particles change.
    const Particle& emitOne() {
        addParticle();
        return m_particles.back();
    }
};

}  // namespace

// Ticks add up to 0.3, 0.9, 1.4 and 1.7 s, set against 0.5 s of emission and a life of 1 s:
// emitting, only living on, still waiting for the last particle, gone.
TEST_F(DrawablesTest, ParticlesEmitFallAndTheSystemRemovesItselfAfterDurationAndLife) {
    std::string path = drawtest::writeFile("gold.plist", particlePlist(0.5f, 1.0f));
    CCScene* scene = runScene();
    ProbeSystem* system = ProbeSystem::create(path.c_str());
    // Keeps the system alive once the scene has dropped it, so that its parent can still be asked
    // for at the end.
    system->retain();
    EXPECT_TRUE(system->getPosition().equals(CCPoint(5, 6)));  // the file's source position
    EXPECT_EQ(system->getTotalParticles(), 20u);
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 20);  // maxParticles / life
    EXPECT_EQ(system->getTexture(), nullptr);        // missing: drawn as soft dots
    system->setPosition(CCPoint(640, 800));
    system->setAutoRemoveOnFinish(true);
    scene->addChild(system, 1000, 1);

    testsupport::tick(0.1f, 3);
    EXPECT_GT(system->getParticleCount(), 0u);
    // One quad for each living particle; this holds only while nothing else in the scene draws
    // quads.
    EXPECT_EQ(quadsLastFrame(), system->getParticleCount());
    // Particle positions don't include the node's own: the system stands at y 800, yet a fallen
    // particle has a y below zero.
    EXPECT_LT(system->lowestY(), 0);  // gravity pulls them down

    testsupport::tick(0.1f, 6);  // 0.9 s: no longer emitting, particles still alive
    EXPECT_FALSE(system->isActive());
    EXPECT_EQ(system->getParent(), scene);
    testsupport::tick(0.1f, 5);  // 1.4 s: the last one was born before 0.6 s
    EXPECT_EQ(system->getParent(), scene);
    // A particle born just before 0.6 s dies before 1.6 s, so by 1.7 s none is left to hold the
    // system in the scene.
    testsupport::tick(0.1f, 3);  // 1.7 s
    EXPECT_EQ(system->getParent(), nullptr);
    EXPECT_EQ(scene->getChildByTag(1), nullptr);
    system->release();
}

TEST_F(DrawablesTest, EndlessParticlesStayAndStoppedOnesFinish) {
    std::string path = drawtest::writeFile("bubble.plist", particlePlist(-1, 0.5f));
    CCScene* scene = runScene();
    CCParticleSystemQuad* system = CCParticleSystemQuad::create(path.c_str());
    system->setAutoRemoveOnFinish(true);
    scene->addChild(system);
    // Ten seconds, or twenty lives: a duration of -1 must not run out.
    testsupport::tick(0.05f, 200);
    EXPECT_EQ(system->getParent(), scene);
    EXPECT_TRUE(system->isActive());
    // 40 a second (20 particles over a 0.5 s life), each living 0.5 s: about full.
    EXPECT_GE(system->getParticleCount(), 18u);
    EXPECT_LE(system->getParticleCount(), 20u);

    // Stopping ends the emission only. The living particles last up to 0.5 s more, which the 0.9 s
    // below outlasts, and then the system removes itself. It isn't retained, so only the scene is
    // asked.
    system->stopSystem();
    testsupport::tick(0.3f, 3);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

// A missing file, a cut-off one and an empty name must each still give a system, one that holds no
// particles and leaves the scene within a single tick.
TEST_F(DrawablesTest, MissingOrBrokenParticleFilesEmitNothingAndFinishAtOnce) {
    std::string broken = drawtest::writeFile("broken_particles.plist", "<plist><dict><key>maxParticles</key>");
    std::string hostile = drawtest::writeFile(
        "hostile_particles.plist",
        particlePlist(1e30f, 1e-30f,
                      "<key>maxParticles</key><real>1e12</real><key>emissionRate</key><string>nan</string>"
                      "<key>emitterType</key><real>1</real>"));
    CCScene* scene = runScene();
    const char* files[] = {"Common/no_such_particles.plist", broken.c_str(), ""};
    for (const char* file : files) {
        CCParticleSystemQuad* system = CCParticleSystemQuad::create(file);
        ASSERT_NE(system, nullptr) << file;
        // The tick below takes the system out of the scene, and its particle count is read after
        // that.
        system->retain();
        system->setAutoRemoveOnFinish(true);
        scene->addChild(system);
        testsupport::tick(1.0f / 33);
        EXPECT_EQ(system->getParticleCount(), 0u);
        EXPECT_EQ(scene->getChildrenCount(), 0u) << file;
        system->release();
    }
    // Absurd values are bounded: the run stays short and small.
    CCParticleSystemQuad* system = CCParticleSystemQuad::create(hostile.c_str());
    scene->addChild(system);
    testsupport::tick(1.0f, 3);
    EXPECT_LE(system->getParticleCount(), system->getTotalParticles());
    // The file also asks for 1e12 particles, more than a 32-bit count can hold.
    EXPECT_LE(system->getTotalParticles(), 10000u);
}

// A particle takes its random draws in one order, whichever compiler built the engine: the life,
// then x before y, then red, green, blue and alpha. One seed emits the same particle.
TEST_F(DrawablesTest, AParticleDrawsItsPlaceAndColourInOneOrder) {
    std::string path = drawtest::writeFile(
        "ordered_particles.plist",
        particlePlist(-1, 1.0f,
                      "<key>sourcePositionVariancex</key><real>100</real>"
                      "<key>sourcePositionVariancey</key><real>100</real>"
                      "<key>startColorVarianceGreen</key><real>0.5</real>"));
    ProbeSystem* system = ProbeSystem::create(path.c_str());
    system->retain();
    float draws[8];
    // The same seed is set twice: first to note the draws, then to let the engine take the same
    // ones.
    srand(7);
    for (float& d : draws) d = CCRANDOM_MINUS1_1();
    // Were two neighbouring draws equal, swapping them would go unseen and the checks below would
    // prove nothing.
    ASSERT_NE(draws[1], draws[2]);
    ASSERT_NE(draws[4], draws[5]);
    srand(7);
    const auto& p = system->emitOne();
    // Draw 0 goes to the life even though its variance is 0, so x takes draw 1. The source
    // position (5, 6) went to the node and isn't added here.
    EXPECT_FLOAT_EQ(p.pos.x, 100 * draws[1]);
    EXPECT_FLOAT_EQ(p.pos.y, 100 * draws[2]);
    // Red takes draw 3 though it has no variance. A draw of 0.2 gives a green of 0.6, and draws
    // from -1 to 1 stay within 0 to 1.
    EXPECT_FLOAT_EQ(p.color.g, 0.5f + 0.5f * draws[4]);
    system->release();
}
