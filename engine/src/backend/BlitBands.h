// Turned triangles and copies queued for the turned-quad blitter and drawn later by several
// threads at once, each thread taking horizontal bands of the frame in turn. Every pixel still
// gets the triangles and copies over it in the order they were queued, and their pixels don't
// depend on the clip box they are drawn with, so the frame comes out the same as drawn one by
// one on one thread.
// Where a job drawn at full opacity has an opaque core (a copy: opaque rows), each band first
// marks the pixels the cores cover (coverTriangle, coverRect), and the jobs before leave those
// out: a busy frame stacks many sprites on one pixel, and only the last opaque one shows.
// The helper threads sleep while nothing is being drawn, and between draws run tasks posted to
// them (the making of pictures).
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>
#include "TurnedBlit.h"
#include "TurnedPictures.h"

NS_CC_BEGIN
namespace backend {

class BlitBands {
public:
    // With `helpers` threads besides the one that calls draw (0: it draws alone).
    explicit BlitBands(int helpers);
    ~BlitBands();
    BlitBands(const BlitBands&) = delete;
    BlitBands& operator=(const BlitBands&) = delete;

    // The helper threads worth having on this machine.
    static int helpersForThisMachine();

    // Queues a triangle for blitTriangle: its frame, texels, clear cells and shape (of the texels
    // it shows, or null) must stay as they are until draw has returned.
    void add(const BlitPixels& bp, const BlitCorner& c0, const BlitCorner& c1, const BlitCorner& c2,
             const Uint8 rgba[4], const TexelShape* shape = nullptr);
    // Queues a copy for blitRect, as add queues a triangle.
    void addRect(const BlitPixels& bp, int x0, int y0, int x1, int y1, double u0, double v0, const Uint8 rgba[4],
                 const TexelShape* shape = nullptr);
    // Queues a copy of the picture (see Picture) into the frame and clip box of bp, its first
    // pixel at x0, y0, coloured rgba; the picture must stay until draw has returned.
    void addPicture(const BlitPixels& bp, const Picture& p, int x0, int y0, const Uint8 rgba[4]);
    bool empty() const { return m_jobs.empty(); }
    // Draws everything queued, in order, and empties the queue. Returns when all is drawn.
    void draw();
    // Runs the task on a helper thread, when none has bands of a draw to draw (or here at once,
    // without helpers). Tasks posted before the helpers stop are run before they do.
    void post(std::function<void()> task);

private:
    struct Job {
        BlitPixels bp;
        // A triangle's corners; or, for a copy, its corner (x0, y0, u0, v0) and the corner
        // across from it (x1, y1), twice.
        BlitCorner c[3];
        Uint8 rgba[4];
        int top, bottom;  // the rows it may touch, half-open, within its clip box
        bool rect;
        const TexelShape* shape;  // of the texels it shows, or null
        bool covers;              // drawn at full opacity, with an opaque core (a copy: opaque rows)
    };
    static void drawJob(const Job& j, const BlitPixels& bp);
    // Queues the job, finding whether it covers.
    void queue(Job job);
    // Empties the queue, once drawn.
    void clear();
    // Draws rows y0 to y1 of every job, with cover as the band's scratch when jobs have cores.
    void drawBand(int y0, int y1, std::vector<Uint16>& cover) const;
    // Draws the bands of the round handed out one by one until none is left or the round is over.
    void drawBands(unsigned long round, std::vector<Uint16>& cover);
    void helperLoop();

    std::vector<Job> m_jobs;  // written only while no band is handed out
    // Of the jobs queued: do any have cores, and the right edge of the widest clip box.
    bool m_covering = false;
    int m_right = 0;
    std::vector<Uint16> m_cover;  // the calling thread's band cover
    std::vector<std::thread> m_helpers;
    std::mutex m_mutex;
    std::condition_variable m_start, m_done;
    // Under m_mutex: the draws handed to the helpers so far, the rows of the current one still
    // to hand out (m_nextRow up to m_bottom), and the bands handed out and not yet drawn.
    unsigned long m_round = 0;
    int m_nextRow = 0, m_bottom = 0;
    int m_bandsOut = 0;
    bool m_stop = false;  // under m_mutex
    std::deque<std::function<void()>> m_tasks;  // under m_mutex: posted, not yet taken
};

}  // namespace backend
NS_CC_END
