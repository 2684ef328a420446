// Collects the quads of one frame's visit, in draw order, and hands them to the backend
// in batches. Keeps the transform stack, the clip stack and the render-target stack.
// Within a frame, what is drawn on the screen is held until the frame ends (or a render target
// is drawn into): an opaque quad over the whole screen then drops everything held beneath it,
// and the backend need not clear the screen under it. Quads wholly outside the screen or the
// target are dropped as they come.
#pragma once
#include <vector>
#include "EngineBackend.h"

NS_CC_BEGIN

class CCRenderer {
public:
    static CCRenderer* sharedRenderer();

    // The design size of the screen for the next frame; quads outside it are not drawn.
    // Not set: no culling.
    void setScreenSize(const CCSize& size) { m_screen = size; }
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

    // Hands everything drawn so far to the backend.
    void flush();
    // Quads drawn since the frame began, counting those outside the screen or covered.
    unsigned int quadsDrawn() const { return m_quads; }
    // Quads handed to the backend since the frame began, after culling.
    unsigned int quadsSubmitted() const { return m_submitted; }

private:
    struct TargetState {
        backend::TextureId target;
        CCSize size;
        std::vector<CCAffineTransform> transforms;
        std::vector<CCRect> clips;
    };
    void applyClip();
    // Ends the current batch (held or handed over).
    void endBatch();
    // Is the screen's drawing being held (in a frame, drawing on the screen)?
    bool holding() const { return m_inFrame && m_targets.empty(); }
    // Hands what is held to the backend, starting its frame first if need be.
    void release();
    struct Held {
        bool draw;  // a batch of triangles, or a clip change
        backend::TextureId texture;
        size_t first, count;
        bool clipOn;
        CCRect clip;
    };
    std::vector<CCAffineTransform> m_transforms{CCAffineTransformIdentity};
    std::vector<CCRect> m_clips;
    std::vector<TargetState> m_targets;
    std::vector<backend::Vertex> m_batch;
    backend::TextureId m_batchTexture = 0;
    unsigned int m_quads = 0;
    unsigned int m_submitted = 0;
    CCSize m_screen;
    bool m_inFrame = false, m_frameStarted = false, m_covered = false;
    std::vector<Held> m_held;
    std::vector<backend::Vertex> m_heldVertices;
};

NS_CC_END
