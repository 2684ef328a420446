// Collects the quads of one frame's visit, in draw order, and hands them to the backend
// in batches. Keeps the transform stack, the clip stack and the render-target stack.
#pragma once
#include <vector>
#include "EngineBackend.h"

NS_CC_BEGIN

class CCRenderer {
public:
    static CCRenderer* sharedRenderer();

    void beginFrame();
    void endFrame();

    // Transform from node space to the current target's design space.
    void pushTransform(const CCAffineTransform& local);  // current = current * local
    void popTransform();
    const CCAffineTransform& currentTransform() const { return m_transforms.back(); }

    // A textured quad covering rect (node space), texture coordinates (u0,v0)-(u1,v1) with v
    // down the image. texture 0 draws a solid quad.
    void drawQuad(backend::TextureId texture, const CCRect& rect, float u0, float v0, float u1, float v1,
                  const ccColor4B& color);
    // Clip to rect (node space, transformed to an axis-aligned box), intersected with the
    // enclosing clip.
    void pushClip(const CCRect& rect);
    void popClip();
    // Draw into an off-screen target of the given size until popTarget.
    void pushTarget(backend::TextureId target, int width, int height);
    void popTarget();

    void flush();
    unsigned int quadsDrawn() const { return m_quads; }

private:
    struct TargetState {
        backend::TextureId target;
        std::vector<CCAffineTransform> transforms;
        std::vector<CCRect> clips;
    };
    void applyClip();
    std::vector<CCAffineTransform> m_transforms{CCAffineTransformIdentity};
    std::vector<CCRect> m_clips;
    std::vector<TargetState> m_targets;
    std::vector<backend::Vertex> m_batch;
    backend::TextureId m_batchTexture = 0;
    unsigned int m_quads = 0;
};

NS_CC_END
