// Queued turned triangles drawn in bands by several threads (see BlitBands.h).
#include "BlitBands.h"
#include <algorithm>
#include <cmath>
#include <thread>
#ifdef __linux__
#include <sched.h>
#endif

NS_CC_BEGIN
namespace backend {

namespace {

// Below this many pixels of bounding boxes a draw isn't worth waking the helpers for.
const double kThreadedPixels = 40000;
// The rows of a band: each band sets up again every triangle crossing it, and many bands a
// thread even out uneven work. Bands are handed out largest first, each a share of the rows
// still to hand out (half of a thread's share), so that the last ones, small, even out the
// threads' ends; none below so many rows.
const int kLeastBandRows = 16;
const int kMostHelpers = 3;

}  // namespace

BlitBands::BlitBands(int helpers) {
    for (int i = 0; i < helpers; ++i) m_helpers.emplace_back([this] { helperLoop(); });
}

BlitBands::~BlitBands() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_start.notify_all();
    for (std::thread& t : m_helpers) t.join();
}

int BlitBands::helpersForThisMachine() {
    // The cores this process may run on (a CPU set or taskset can allow fewer than the machine
    // has): a helper more than them only takes turns with the main thread.
    int cores = (int)std::thread::hardware_concurrency();
#ifdef __linux__
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = CPU_COUNT(&allowed);
#endif
    return std::max(0, std::min(kMostHelpers, cores - 1));
}

void BlitBands::add(const BlitPixels& bp, const BlitCorner& c0, const BlitCorner& c1, const BlitCorner& c2,
                    const Uint8 rgba[4], const TexelShape* shape) {
    const double minY = std::min({c0.y, c1.y, c2.y}), maxY = std::max({c0.y, c1.y, c2.y});
    // As blitTriangle bounds its rows; a corner not a number draws nothing there either.
    if (!(minY == minY && maxY == maxY)) return;
    const int top = (int)std::max<double>(bp.y0, std::floor(minY));
    const int bottom = (int)std::min<double>(bp.y1, std::ceil(maxY) + 1);
    if (top >= bottom || bp.x0 >= bp.x1) return;
    queue(Job{bp, {c0, c1, c2}, {rgba[0], rgba[1], rgba[2], rgba[3]}, top, bottom, false, shape, false});
}

void BlitBands::addRect(const BlitPixels& bp, int x0, int y0, int x1, int y1, double u0, double v0,
                        const Uint8 rgba[4], const TexelShape* shape) {
    const int top = std::max(bp.y0, y0), bottom = std::min(bp.y1, y1);
    if (top >= bottom || std::max(bp.x0, x0) >= std::min(bp.x1, x1)) return;
    const BlitCorner a{(double)x0, (double)y0, u0, v0}, b{(double)x1, (double)y1, 0, 0};
    queue(Job{bp, {a, b, b}, {rgba[0], rgba[1], rgba[2], rgba[3]}, top, bottom, true, shape, false});
}

void BlitBands::addPicture(const BlitPixels& bp, const Picture& p, int x0, int y0, const Uint8 rgba[4]) {
    BlitPixels from = bp;
    from.texels = (const Uint8*)p.texels.data();
    from.texelPitch = p.width * 4;
    from.width = p.width;
    from.height = p.height;
    from.clear = nullptr;  // the shape trims a picture's clear ends
    addRect(from, x0, y0, x0 + p.width, y0 + p.height, 0, 0, rgba, p.hasShape ? &p.shape : nullptr);
}

void BlitBands::queue(Job job) {
    // Only a job drawn at full opacity hides what lies under it.
    job.covers = job.shape && job.rgba[3] == 255 && (job.rect ? job.shape->rows.opaque : !job.shape->core.empty());
    m_covering = m_covering || job.covers;
    m_right = std::max(m_right, job.bp.x1);
    m_jobs.push_back(job);
}

void BlitBands::drawJob(const Job& j, const BlitPixels& bp) {
    const TexelOctagon* hull = j.shape && j.shape->trims ? &j.shape->hull : nullptr;
    if (j.rect)
        blitRect(bp, (int)j.c[0].x, (int)j.c[0].y, (int)j.c[1].x, (int)j.c[1].y, j.c[0].u, j.c[0].v, j.rgba, hull,
                 j.shape ? &j.shape->rows : nullptr);
    else
        blitTriangle(bp, j.c[0], j.c[1], j.c[2], j.rgba, hull);
}

void BlitBands::draw() {
    if (m_jobs.empty()) return;
    int top = m_jobs[0].top, bottom = m_jobs[0].bottom;
    double pixels = 0;
    for (const Job& j : m_jobs) {
        top = std::min(top, j.top);
        bottom = std::max(bottom, j.bottom);
        const double minX = std::max<double>(j.bp.x0, std::min({j.c[0].x, j.c[1].x, j.c[2].x}));
        const double maxX = std::min<double>(j.bp.x1, std::max({j.c[0].x, j.c[1].x, j.c[2].x}));
        pixels += (double)(j.bottom - j.top) * std::max(0.0, maxX - minX);
    }
    // Job numbers beyond what a cover holds: drawn without.
    m_covering = m_covering && m_jobs.size() <= (size_t)kMostCoverIds;
    if (m_helpers.empty() || pixels < kThreadedPixels || bottom - top <= 2 * kLeastBandRows) {
        if (m_covering) {
            drawBand(top, bottom, m_cover);
        } else {
            for (const Job& j : m_jobs) drawJob(j, j.bp);
        }
        clear();
        return;
    }
    unsigned long round;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nextRow = top;
        m_bottom = bottom;
        round = ++m_round;
    }
    m_start.notify_all();
    drawBands(round, m_cover);
    {
        // Every band is handed out: wait for those still being drawn. A helper that hasn't woken
        // up yet isn't waited for; it finds no band left.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return m_bandsOut == 0; });
    }
    clear();
}

void BlitBands::clear() {
    m_jobs.clear();
    m_covering = false;
    m_right = 0;
}

void BlitBands::drawBand(int y0, int y1, std::vector<Uint16>& cover) const {
    auto inBand = [y0, y1](const Job& j) {
        BlitPixels bp = j.bp;
        bp.y0 = std::max(bp.y0, y0);
        bp.y1 = std::min(bp.y1, y1);
        return bp;
    };
    BlitCover covered{nullptr, nullptr, (m_right + 7) >> 3, y0};
    if (m_covering) {
        const size_t groups = (size_t)(y1 - y0) * covered.pitch;
        cover.assign(groups + 8 + (size_t)(y1 - y0), 0);
        covered.ids = cover.data();
        covered.rowLast = cover.data() + groups + 8;
        for (size_t i = 0; i < m_jobs.size(); ++i) {
            const Job& j = m_jobs[i];
            if (!j.covers || j.bottom <= y0 || j.top >= y1) continue;
            const BlitPixels bp = inBand(j);
            if (j.rect)
                coverRect(bp, (int)j.c[0].x, (int)j.c[0].y, (int)j.c[1].x, (int)j.c[1].y, j.c[0].u, j.c[0].v,
                          j.shape->rows, covered, (int)i + 1);
            else
                coverTriangle(bp, j.c[0], j.c[1], j.c[2], j.shape->core, covered, (int)i + 1);
        }
    }
    for (size_t i = 0; i < m_jobs.size(); ++i) {
        const Job& j = m_jobs[i];
        if (j.bottom <= y0 || j.top >= y1) continue;
        BlitPixels bp = inBand(j);
        if (m_covering) {
            bp.cover = &covered;
            bp.coverId = (int)i + 1;
        }
        drawJob(j, bp);
    }
}

void BlitBands::drawBands(unsigned long round, std::vector<Uint16>& cover) {
    int y0 = 0, y1 = 0;  // the band in hand, if any
    for (;;) {
        bool last = false, more = false;
        {
            // One lock hands back the band drawn and takes the next.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (y1 > y0) last = --m_bandsOut == 0 && m_nextRow >= m_bottom;
            if (round == m_round && m_nextRow < m_bottom) {
                y0 = m_nextRow;
                const int share = (m_bottom - y0) / (2 * ((int)m_helpers.size() + 1));
                y1 = m_nextRow = std::min(m_bottom, y0 + std::max(kLeastBandRows, share));
                ++m_bandsOut;
                more = true;
            }
        }
        if (last) m_done.notify_one();
        if (!more) return;
        drawBand(y0, y1, cover);
    }
}

void BlitBands::post(std::function<void()> task) {
    if (m_helpers.empty()) {
        task();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_start.notify_one();
}

void BlitBands::helperLoop() {
    unsigned long seen = 0;
    std::vector<Uint16> cover;  // this thread's band cover
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_start.wait(lock, [&] { return m_stop || m_round != seen || !m_tasks.empty(); });
            if (m_round == seen) {
                // No draw to help with: a task, until none is left (even when stopping).
                if (m_tasks.empty()) return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            seen = m_round;
        }
        if (task) task();
        else drawBands(seen, cover);
    }
}

}  // namespace backend
NS_CC_END
