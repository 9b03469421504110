// "sheet.bmp": every kind's pictures in the cell the kind table lays out, on the colour key.
// Pictures drawn additively (glows, fire, shots) are stored premultiplied, so their dark rims add
// little light; the others are keyed where they are less than half opaque.
#include "kinds.h"
#include "zyrath_assets.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <vector>

using assetkit::Canvas;
using assetkit::mix;
using assetkit::Random;
using assetkit::rgb;
using assetkit::Rgba;

namespace zyrath {
namespace {

// Magenta colour key for transparency: Finish turns see-through pixels into it, and SpriteSheet
// skips any pixel whose red, green and blue match it.
const Rgba kKey = rgb(255, 0, 255);
const double kPi = 3.14159265358979323846;

// Direction of a game angle (4096 a turn, 0 up, 1024 right) on screen.
double Dx(double a) {
    // Sine of the angle in radians (4096 units a full turn): 1024 gives 1, so the x step points
    // right; 0 and 2048 give 0.
    return std::sin(a * 2 * kPi / 4096);
}
double Dy(double a) {
    // Negated cosine because screen y grows downwards: angle 0 gives -1 (up), 2048 gives +1
    // (down).
    return -std::cos(a * 2 * kPi / 4096);
}

Rgba Alpha(Rgba c, double a) {
    // Scales the colour's own alpha by a factor clamped to 0..1, so a factor above 1 still leaves
    // the colour's alpha as the ceiling.
    c.a = uint8_t(std::clamp(a, 0.0, 1.0) * c.a);
    return c;
}

// A soft glowing ball: core colour in the middle fading to the edge colour and out.
void Orb(Canvas& c, double cx, double cy, double r, Rgba core, Rgba edge) {
    // Walks the bounding square one pixel beyond r on every side; pixels at or past normalised
    // distance 1 are skipped, and blend lets later orbs layer over earlier ones.
    for (int y = int(cy - r - 1); y <= int(cy + r + 1); ++y)
        for (int x = int(cx - r - 1); x <= int(cx + r + 1); ++x) {
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / r;
            if (d >= 1) continue;
            // The colour reaches the edge colour by d of about 0.77 (1 / 1.3) and holds it out to
            // the rim.
            Rgba p = mix(core, edge, std::min(1.0, d * 1.3));
            // Alpha (1 - d²) × 1.2 is clamped to 1, so the centre is fully opaque out to d of
            // about 0.41 and then fades to 0 at the rim.
            c.blend(x, y, Alpha(p, (1 - d * d) * 1.2));
        }
}

// A glowing streak along an angle through (cx, cy): length and half-width in pixels.
void Bolt(Canvas& c, double cx, double cy, double angle, double len, double half, Rgba core, Rgba edge) {
    // Every canvas pixel is tested, so the streak may reach anywhere in the frame; the test is an
    // ellipse with semi-axes len / 2 along the angle and half across it.
    const double dx = Dx(angle), dy = Dy(angle);
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            double px = x + 0.5 - cx, py = y + 0.5 - cy;
            // along projects the pixel onto the angle's direction; across is its offset at right
            // angles to it.
            double along = px * dx + py * dy, across = -px * dy + py * dx;
            double u = along / (len / 2), v = across / half;
            double d = u * u + v * v;
            if (d >= 1) continue;
            // Brighter towards the head of the streak.
            double head = 0.5 + 0.5 * std::clamp(u, -1.0, 1.0);
            // The head (u = 1) lies in the direction of the angle. At the centre d = 0 and head =
            // 0.5, so the colour is 70% core and the alpha, 1.3 clamped to 1, is opaque.
            c.blend(x, y, Alpha(mix(edge, core, std::max(0.0, 1 - d) * (0.4 + 0.6 * head)), 1.3 * (1 - d)));
        }
}

// Nearest-neighbour rotation of a picture about its centre (game angle, clockwise).
Canvas Rotated(const Canvas& src, double angle) {
    // Maps each output pixel back into the source, so every output pixel gets at most one source
    // pixel and no holes appear; pixels landing outside the source are left as the new canvas has
    // them.
    Canvas out(src.width(), src.height());
    const double a = angle * 2 * kPi / 4096, s = std::sin(a), co = std::cos(a);
    const double cx = src.width() / 2.0, cy = src.height() / 2.0;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            double px = x + 0.5 - cx, py = y + 0.5 - cy;
            // Rotation by minus the angle applied to the output offset. For 1024 (a quarter turn),
            // the output's top samples the source's left, and the source's top ends up at the
            // right, matching Dx and Dy.
            double sx = px * co + py * s + cx, sy = -px * s + py * co + cy;
            // floor, not truncation, so offsets just left of or above the source become -1 and are
            // rejected, not folded onto column or row 0.
            int ix = int(std::floor(sx)), iy = int(std::floor(sy));
            if (ix >= 0 && iy >= 0 && ix < src.width() && iy < src.height()) out.set(x, y, src.get(ix, iy));
        }
    return out;
}

// A ball of fire at age t (0 to 1): white-hot and small first, then large, red and thin.
void Fireball(Canvas& c, double t, uint32_t seed, Rgba hot, Rgba warm, Rgba cool) {
    // Seeded once per call, with the same number of draws whatever t is, so every frame of one
    // seed uses the same nine lump directions and relative sizes; only their scale and colours
    // change with age.
    Random rnd(seed);
    const double cx = c.width() / 2.0, cy = c.height() / 2.0, R = std::min(cx, cy);
    // Radius grows fast at first: t = 0 gives 0.35 R, t = 0.25 gives 0.675 R, t = 1 gives the full
    // R.
    const double r = R * (0.35 + 0.65 * std::sqrt(t));
    for (int i = 0; i < 9; ++i) {
        double a = rnd.unit() * 2 * kPi, d = rnd.unit() * r * 0.5;
        double br = r * (0.35 + 0.35 * rnd.unit());
        // The core runs from near white to hot by t = 0.4, then from hot to warm over the rest of
        // the life.
        Rgba inner = t < 0.4 ? mix(rgb(255, 255, 230), hot, t / 0.4) : mix(hot, warm, (t - 0.4) / 0.6);
        Rgba outer = mix(warm, cool, t * t);
        // Both layers thin out with age: at t = 1 the inner alpha is 0.5 and the outer 0.3.
        Orb(c, cx + std::cos(a) * d, cy + std::sin(a) * d, br, Alpha(inner, 1 - t * 0.5),
            Alpha(outer, 1 - t * 0.7));
    }
}

// A lumpy rock, lit from the top left, turned by an angle.
void Rock(Canvas& c, double r, uint32_t seed, double turn, Rgba light, Rgba dark) {
    Random rnd(seed);
    const double cx = c.width() / 2.0, cy = c.height() / 2.0;
    // Twelve radii, 0.78 to 1.0 of r, spaced evenly round the rock; the outline interpolates
    // linearly between neighbours.
    double bumps[12];
    for (double& b : bumps)
        b = 0.78 + 0.22 * rnd.unit();
    struct Crater {
        double a, d, r;
    } craters[5];
    for (auto& k : craters)
        k = {rnd.unit() * 2 * kPi, rnd.unit() * 0.6, 0.12 + 0.15 * rnd.unit()};
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            double px = x + 0.5 - cx, py = y + 0.5 - cy;
            // Subtracting turn rotates the outline; the craters add it back below, so they turn
            // the same way.
            double a = std::atan2(py, px) - turn;
            // Adding 2 turns keeps f positive, so int() and % 12 yield an index from 0 to 11 while
            // turn stays below 3π.
            double f = (a / (2 * kPi) + 2) * 12;
            int i0 = int(f) % 12, i1 = (i0 + 1) % 12;
            double edge = r * (bumps[i0] + (bumps[i1] - bumps[i0]) * (f - std::floor(f)));
            double d = std::hypot(px, py);
            if (d > edge) continue;
            // Brighter where px + py is negative (the top left), darker towards the rim by the
            // square of the relative distance, clamped to 0..1.
            double lit =
                std::clamp(0.75 - 0.55 * (px + py) / (r * 1.4) - 0.35 * (d / edge) * (d / edge), 0.0, 1.0);
            for (const auto& k : craters) {
                double kx = std::cos(k.a + turn) * k.d * r, ky = std::sin(k.a + turn) * k.d * r;
                double kd = std::hypot(px - kx, py - ky) / (k.r * r);
                // The inner three quarters of a crater are darkened to 0.65 and the ring round
                // them brightened by 1.15; overlapping craters multiply.
                if (kd < 1) lit *= kd < 0.75 ? 0.65 : 1.15;
            }
            Rgba p = mix(dark, light, lit);
            // Per-pixel grain of -4 to +4 on each channel. It draws from the same generator after
            // the shape, so the grain depends on scan order as well as the seed.
            int n = int(rnd.next() % 9) - 4;
            c.set(x, y,
                  rgb(std::clamp(p.r + n, 0, 255), std::clamp(p.g + n, 0, 255), std::clamp(p.b + n, 0, 255)));
        }
}

void Shade(Canvas& c) {
    c.shade(c.width() * 0.3, 0, 0.5);
}

// ---- The pictures, one function per art, each painting frame (col, row) into a w x h canvas.

void Ship(Canvas& c, int col) {
    // tilt runs from -0.24 (frame 0) to +0.24 (frame 4) and shears each y by (x - 16) × tilt: for
    // frame 0 the nose at x = 32 moves by -3.84 pixels, upwards.
    const double tilt = (col - 2) * 0.12; // nose up for frames 0 and 1, down for 3 and 4
    // Takes the list by value and returns the sheared copy.
    auto P = [&](std::vector<double> p) {
        for (size_t i = 0; i + 1 < p.size(); i += 2)
            p[i + 1] += (p[i] - 16) * tilt;
        return p;
    };
    const Rgba hull = rgb(196, 206, 224), dark = rgb(70, 84, 120), trim = rgb(220, 70, 50);
    c.polygon(P({2, 4, 14, 3, 27, 7, 32, 9, 27, 11, 14, 14, 2, 13}), hull);               // fuselage
    c.polygon(P({7, 6, 17, 6, 12, 0, 8, 0}), dark);                                       // upper wing
    c.polygon(P({7, 11, 17, 11, 12, 17, 8, 17}), col >= 2 ? dark : mix(dark, hull, 0.3)); // lower wing
    c.polygon(P({1, 5, 6, 5, 6, 12, 1, 12}), rgb(90, 96, 110));                           // engine block
    c.polygon(P({9, 0, 12, 0, 11, 2, 9, 2}), trim);
    c.polygon(P({9, 15, 11, 15, 12, 17, 9, 17}), trim);
    c.polygon(P({14, 8, 30, 8.5, 14, 9.5}), trim); // stripe
    // The same shear for single points, so the canopy and nozzle follow the sheared hull.
    auto y = [&](double x, double v) { return v + (x - 16) * tilt; };
    c.ellipse(21, y(21, 7.3), 3.6, 1.6, rgb(90, 210, 255)); // canopy
    c.ellipse(20.2, y(20, 6.8), 1.4, 0.6, rgb(220, 250, 255));
    c.rect(0, int(y(1, 5.5)), 2, 3, rgb(255, 190, 90)); // nozzle glow, 3 px above the centre line
    Shade(c);
    c.outline(rgb(16, 18, 34));
}

void GunShip(Canvas& c, int col, int row) {
    // Turning pictures on row 0 go from facing left (0) to facing right (7); row 1 flies left
    // (0 to 2) or right (3 to 5) with a flickering engine.
    double face; // -1 left .. 1 right
    int flicker = 0;
    // On row 0, -cos(col × π / 7) runs from -1 at frame 0 through about ±0.22 at frames 3 and 4 to
    // +1 at frame 7.
    if (row == 0)
        face = -std::cos(col * kPi / 7);
    else {
        face = col < 3 ? -1 : 1;
        flicker = col % 3;
    }
    // w is the horizontal squeeze of a turning ship, held at 0.2 or more so the side-on frames
    // keep some width.
    const double cx = 15, w = std::max(0.2, std::fabs(face));
    // Mirrors x about cx = 15 when facing left and squeezes by w: with face = -1, x = 27 maps to
    // 3.
    auto X = [&](double x) { return cx + (face < 0 ? -1 : 1) * (x - cx) * w; };
    const Rgba body = rgb(150, 60, 60), plate = rgb(210, 110, 80), dark = rgb(60, 24, 30);
    c.polygon({X(2), 10, X(8), 4, X(20), 3, X(27), 8, X(27), 13, X(20), 18, X(8), 17}, body);
    c.polygon({X(8), 4, X(16), 0, X(22), 1, X(20), 4}, dark);     // top fin
    c.polygon({X(8), 17, X(16), 21, X(22), 20, X(20), 17}, dark); // bottom fin
    c.polygon({X(10), 7, X(22), 6, X(24), 10, X(10), 11}, plate);
    // min and abs because mirroring can swap the gun's ends; the width is held at 1 pixel or more.
    c.rect(int(std::min(X(26), X(30))), 9, std::max(1, int(std::fabs(X(30) - X(26)))), 3,
           rgb(60, 60, 70));                                     // gun
    c.ellipse(X(12), 10.5, 2.5 * w + 0.5, 2, rgb(255, 220, 80)); // cockpit eye
    Shade(c);
    c.outline(rgb(24, 8, 12));
    // The flame goes on after Shade and outline, so neither touches it; on rows 0 and 1 its radius
    // is 2.5 plus the frame's flicker.
    if (row == 1) // engine flame at the back
        Orb(c, X(1), 10.5, 2.5 + flicker, rgb(255, 255, 200), rgb(255, 120, 40));
}

void EnemyRocket(Canvas& c, int col, int row) {
    // Painted on a scratch canvas so the whole picture, flame included, can be mirrored as one
    // before it is drawn in.
    Canvas r(c.width(), c.height()); // drawn facing left, mirrored for row 1
    r.polygon({1, 6, 7, 2, 24, 2, 24, 10, 7, 10}, rgb(180, 180, 170));
    r.polygon({1, 6, 7, 2, 9, 2, 9, 10, 7, 10}, rgb(220, 60, 40)); // warhead
    r.polygon({18, 2, 24, 0, 25, 2}, rgb(90, 90, 100));
    r.polygon({18, 10, 24, 12, 25, 10}, rgb(90, 90, 100));
    r.rect(12, 5, 8, 2, rgb(90, 90, 110));
    Shade(r);
    r.outline(rgb(20, 20, 26));
    // The flame grows one pixel of radius per frame and is drawn after the outline, so it has no
    // dark rim.
    Orb(r, 27, 6, 3 + col, rgb(255, 255, 210), rgb(255, 110, 30));
    c.draw(row == 0 ? r : r.flippedX(), 0, 0);
}

void Drill(Canvas& c, int col) {
    // Frames 0-2 point up, 3-5 down (the screw turning), 6-9 turn from down (6) to up (9).
    Canvas up(c.width(), c.height());
    // In frames 0 to 5 the thread lines move 0.7 pixel per frame, in a cycle of three; the turning
    // frames use the first position.
    const int turn = col < 6 ? col % 3 : 0;
    up.polygon({9, 0, 15, 10, 3, 10}, rgb(200, 200, 210));
    for (int k = 0; k < 4; ++k) { // the screw's thread
        double y = 2 + k * 2.2 + turn * 0.7;
        // Each thread line is slanted and spans 1.2 × y pixels, widening down the cone.
        up.line(int(9 - (y * 0.6)), int(y + 1.5), int(9 + y * 0.6), int(y), rgb(90, 90, 110));
    }
    up.polygon({2, 10, 16, 10, 17, 22, 1, 22}, rgb(200, 140, 40));
    up.rect(4, 13, 10, 3, rgb(90, 60, 20));
    up.rect(6, 17, 6, 4, rgb(240, 200, 80));
    up.ellipse(9, 14.5, 2, 1.3, rgb(120, 230, 255));
    Shade(up);
    up.outline(rgb(26, 18, 8));
    // Frames 0-2 stay up, 3-5 turn 2048 (down), and 6-9 step from 2048 through about 1365 and 683
    // to 0.
    double angle = col < 3 ? 0 : col < 6 ? 2048 : (9 - col) * 2048.0 / 3;
    c.draw(Rotated(up, angle), 0, 0);
}

void Blob(Canvas& c, int col) {
    // Squash (frame 0) to stretch (frames 5-7) of a hopping jelly.
    const double k = std::sin((col + 0.5) * kPi / 8);
    const double rx = 9.5 - 2.5 * k, ry = 6 + 4 * k;
    // Placing the centre ry above 20.5 keeps the bottom at y = 20.5 in every frame, so the jelly
    // stays on one floor line while it squashes and stretches.
    const double cy = 20.5 - ry;
    c.ellipse(10.5, cy, rx, ry, rgb(70, 200, 80, 235));
    c.ellipse(10.5, cy + ry * 0.3, rx * 0.8, ry * 0.55, rgb(40, 150, 60, 235));
    c.ellipse(8, cy - ry * 0.45, rx * 0.35, ry * 0.25, rgb(190, 255, 190));
    c.ellipse(12.5, cy - ry * 0.1, 2.4, 2.4, rgb(250, 250, 240));
    c.ellipse(13.2, cy - ry * 0.05, 1.2, 1.3, rgb(20, 30, 20));
    c.outline(rgb(12, 40, 16));
}

void Asteroid(Canvas& c, int index, int size) {
    // One pixel of margin inside the frame's half width.
    const double r = c.width() / 2.0 - 1;
    const int count = size == 0 ? 14 : size == 1 ? 14 : 18;
    // Seeding by size makes every frame of a size the same rock; index / count spreads the frames
    // over one full turn (14 steps for sizes 0 and 1, 18 for others).
    Rock(c, r, 700 + uint32_t(size), index * 2 * kPi / count, rgb(170, 150, 130), rgb(40, 30, 30));
    c.outline(rgb(20, 14, 12));
}

// The boss flies in 47 pixels past the view's right edge (12 ms at 1/256 pixel for a second) and
// fights from there: its picture takes the left 45 pixels of its 60-pixel box, so all of it shows.
void Boss(Canvas& c, int col, int row) {
    // Box x scales to picture x: 60 becomes 45, as the comment above says.
    const double k = 0.75; // box x to picture x
    // Scales only the x of each pair; y stays in box units.
    auto X = [k](std::initializer_list<double> xy) {
        std::vector<double> v(xy);
        for (size_t i = 0; i < v.size(); i += 2)
            v[i] *= k;
        return v;
    };
    const Rgba hull = rgb(120, 110, 150), dark = rgb(50, 44, 70), gold = rgb(220, 170, 60);
    c.polygon(X({0, 21, 10, 9, 30, 4, 52, 2, 60, 10, 60, 32, 52, 40, 30, 38, 10, 33}), hull);
    c.polygon(X({22, 4, 34, 0, 50, 0, 52, 3}), dark);
    c.polygon(X({22, 38, 34, 42, 50, 42, 52, 39}), dark);
    c.polygon(X({10, 16, 26, 12, 26, 30, 10, 26}), dark); // the jaw where the hatch opens
    c.polygon(X({30, 8, 50, 6, 54, 12, 32, 13}), rgb(170, 160, 200));
    c.polygon(X({30, 34, 50, 36, 54, 30, 32, 29}), rgb(90, 80, 120));
    for (int i = 0; i < 4; ++i)
        c.rect(int((36 + i * 5) * k), 19, 2, 4, gold);
    // Lights that run along the hull on row 0; the hatch on row 1.
    for (int i = 0; i < 3; ++i)
        c.ellipse((34 + i * 8) * k, 27, 1.4, 1.6, i == col ? rgb(255, 80, 60) : rgb(110, 40, 40));
    Shade(c);
    c.outline(rgb(16, 12, 26));
    // Row 0 keeps the hatch shut; on row 1, frame 0 opens it halfway and the rest fully.
    double open = row == 0 ? 0 : col == 0 ? 0.5 : 1;
    if (open > 0) {
        // The dark mouth widens from ±3 to ±6 pixels at its front as open goes from 0.5 to 1, and
        // is drawn after Shade and outline.
        c.polygon(X({10, 21 - 6 * open, 25, 21 - 3 * open, 25, 21 + 3 * open, 10, 21 + 6 * open}),
                  rgb(30, 10, 10));
        Orb(c, 14 * k, 21, 3 + 4 * open, rgb(255, 240, 200), rgb(255, 80, 30));
    }
    // Row 1, frame 2 adds a blue glow in front of the mouth.
    if (row == 1 && col == 2) Orb(c, 8 * k, 21, 7, rgb(200, 240, 255), rgb(80, 120, 255));
    c.ellipse(56 * k, 21, 2.5, 5, rgb(120, 220, 255)); // engine at the back
}

void Pickup(Canvas& c, int col, int type) {
    const Rgba colours[] = {rgb(80, 170, 255), rgb(120, 255, 120), rgb(255, 150, 60),
                            rgb(255, 220, 60), rgb(255, 240, 120), rgb(255, 80, 90)};
    // type picks one of the six colours, matched with the switch below, where the default draws
    // type 5.
    const Rgba col0 = colours[type];
    // One full pulse over six frames: frame 0 gives 0.5, frame 1 about 0.93.
    const double pulse = 0.5 + 0.5 * std::sin(col * 2 * kPi / 6);
    c.circle(9, 9, 8.5, rgb(20, 24, 40));
    Orb(c, 9, 9, 8, mix(col0, rgb(255, 255, 255), 0.3 * pulse), assetkit::scale(col0, 0.5));
    c.circle(9, 9, 5.5, assetkit::scale(col0, 0.35));
    const Rgba ink = rgb(255, 255, 255);
    switch (type) {
    case 0: // Charger: a bolt
        c.polygon({10, 4, 6, 10, 9, 10, 8, 14, 12, 8, 9, 8}, ink);
        break;
    case 1: // Spreader: three rays
        c.line(6, 9, 12, 5, ink), c.line(6, 9, 13, 9, ink), c.line(6, 9, 12, 13, ink);
        break;
    case 2: // Rocket
        c.polygon({5, 8, 11, 8, 13, 9.5, 11, 11, 5, 11}, ink);
        break;
    case 3:   // a small gem
    case 4: { // a large gem
        double s = type == 3 ? 3.5 : 5;
        c.polygon({9, 9 - s, 9 + s, 9, 9, 9 + s, 9 - s, 9}, ink);
        c.polygon({9, 9 - s, 9 + s, 9, 9, 9}, assetkit::scale(col0, 1.2));
        break;
    }
    default: // repair: a cross
        c.rect(8, 5, 3, 9, ink), c.rect(5, 8, 9, 3, ink);
    }
    // The shine moves 0.8 pixel right per frame.
    c.ellipse(6 + col * 0.8, 5, 1.5, 1, rgb(255, 255, 255, 200)); // the moving shine
}

// The HUD draws the icon additively at half strength and without the key: bright strokes on
// black.
void WeaponIcon(Canvas& c, int col, int row) {
    const Rgba colours[] = {rgb(140, 210, 255), rgb(160, 255, 160), rgb(255, 190, 110)};
    // row picks the weapon's colour and the symbol below.
    const Rgba ink = colours[row], white = rgb(255, 255, 255);
    // Black background: drawn additively it adds nothing. If Finish turns these pixels into the
    // key, SpriteSheet turns them back into black for this art.
    c.fill(rgb(0, 0, 0));
    c.frame(0, 0, 18, 18, assetkit::scale(ink, 0.6));
    switch (row) {
    case 0:
        c.polygon({11, 2, 4, 10, 8.5, 10, 7, 16, 14, 7.5, 9.5, 7.5}, white);
        break;
    case 1:
        for (int a : {-4, 0, 4}) {
            c.line(3, 9, 15, 9 + a, ink);
            c.line(3, 10, 15, 10 + a, ink);
        }
        c.circle(3.5, 9.5, 2, white);
        break;
    default:
        c.polygon({2, 7, 12, 7, 16, 9.5, 12, 12, 2, 12}, white);
        c.polygon({2, 5, 5, 7, 5, 12, 2, 14}, ink);
        break;
    }
    // col + 1 pips, stacked upwards five pixels apart from y = 13.
    for (int i = 0; i <= col; ++i) // level pips
        c.rect(20, 13 - i * 5, 3, 4, rgb(255, 230, 90));
}

// Variant v is the v-th of the popup values 10, 20, 50, 100, 250, 500.
void Popup(Canvas& c, int v) {
    const int values[] = {10, 20, 50, 100, 250, 500};
    // The variant is clamped, so any value picks one of the six numbers.
    const std::string text = std::to_string(values[std::clamp(v, 0, 5)]);
    const int size = 9, w = assetkit::textWidth(text, size, true);
    // A scratch canvas 2 pixels larger on each side and 6 taller, so glyph parts can stick out;
    // the copy below crops them at offset (2, 1).
    Canvas t(c.width() + 4, c.height() + 6);
    assetkit::drawText(t, text, (t.width() - w) / 2, -1, size, rgb(255, 240, 140), true);
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            Rgba p = t.get(x + 2, y + 1);
            // Coverage above alpha 90 becomes a solid pixel shaded down the frame: green falls 8
            // per row from 250 and holds at 180 from row 9 onward.
            if (p.a > 90) c.set(x, y, rgb(255, std::max(180, 250 - y * 8), 90));
        }
    c.outline(rgb(80, 30, 0));
}

void Smoke(Canvas& c, int col, int frames, Rgba colour) {
    // t runs from 0 at the first frame to 1 at the last; frames must exceed 1 (Paint passes 5).
    const double t = double(col) / (frames - 1);
    // Over the frames the puff grows from radius 2 to 4.5, rises one pixel and fades to half
    // opacity.
    Orb(c, 4.5, 4.5 - t, 2 + 2.5 * t, Alpha(colour, 1 - 0.5 * t), Alpha(assetkit::scale(colour, 0.6), 0.6));
}

void Paint(Canvas& c, const Kind& k, int col, int row) {
    // Frame centre, the default anchor for the glows and shots.
    const double cx = c.width() / 2.0, cy = c.height() / 2.0;
    switch (k.art) {
    case Art::None:
        break;
    case Art::ChargeGlow:
        Orb(c, cx, cy, 5 + col * 1.2, rgb(230, 250, 255), rgb(60, 140, 255));
        break;
    case Art::BigBlast:
        Fireball(c, (col + 0.5) / 8, 91, rgb(255, 220, 120), rgb(255, 110, 30), rgb(120, 30, 20));
        break;
    case Art::Pickup:
        Pickup(c, col, k.variant);
        break;
    case Art::ShotSmall:
        // Pointing right (1024), so the bright head is at the right; each frame is one pixel
        // shorter.
        Bolt(c, cx, cy, 1024, c.width() - col, 2.5, rgb(255, 255, 220), rgb(255, 200, 60));
        break;
    case Art::ShotCharge:
        Bolt(c, cx, cy, 1024, c.width() - col, c.height() / 2.0, rgb(240, 255, 255), rgb(80, 170, 255));
        Orb(c, c.width() * 0.7, cy, c.height() / 2.5, rgb(255, 255, 255), rgb(140, 200, 255));
        break;
    case Art::ShotFull:
        Bolt(c, cx - 3, cy, 1024, c.width() - 2, c.height() / 2.0 - 1, rgb(200, 240, 255), rgb(40, 90, 255));
        Orb(c, c.width() - 10 + col, cy, 8, rgb(255, 255, 255), rgb(120, 200, 255));
        break;
    case Art::ShotSpread: {
        const Rgba core[] = {rgb(230, 255, 200), rgb(200, 255, 170), rgb(255, 255, 230)};
        // Frame 2 points straight right (1024); each frame turns the shot 200 units, about 17.6
        // degrees. The variant picks the core colour and widens the shot.
        Bolt(c, cx, cy, 624 + 200 * col, 11, 2.2 + k.variant * 0.4, core[k.variant], rgb(80, 220, 80));
        break;
    }
    case Art::Rocket: {
        Canvas r(c.width(), c.height());
        const double len = c.width(), h = c.height();
        r.polygon({len - 1, h / 2, len - 5, h * 0.15, 4, h * 0.2, 4, h * 0.8, len - 5, h * 0.85},
                  rgb(210, 210, 220));
        r.polygon({len - 1, h / 2, len - 5, h * 0.15, len - 5, h * 0.85}, rgb(255, 90, 60));
        r.polygon({4, 0, 8, h * 0.3, 8, h * 0.7, 4, h}, rgb(120, 120, 140));
        r.outline(rgb(30, 30, 40));
        Orb(r, 2.5, h / 2, 2 + col, rgb(255, 255, 200), rgb(255, 120, 30));
        c.draw(r, 0, 0);
        break;
    }
    case Art::Blast:
        Fireball(c, (col + 0.5) / 6, 31 + k.variant, rgb(255, 230, 140), rgb(255, 130, 40), rgb(140, 40, 20));
        break;
    case Art::Seeker: {
        Canvas m(c.width(), c.height());
        m.polygon({6, 0.5, 8, 4, 8, 10, 4, 10, 4, 4}, rgb(220, 220, 230));
        m.polygon({6, 0.5, 8, 4, 4, 4}, rgb(255, 80, 60));
        m.polygon({4, 8, 2, 11, 4, 10}, rgb(120, 120, 140));
        m.polygon({8, 8, 10, 11, 8, 10}, rgb(120, 120, 140));
        Orb(m, 6, 11, 1.6, rgb(255, 255, 200), rgb(255, 140, 40));
        c.draw(Rotated(m, col * 512), 0, 0);
        break;
    }
    case Art::ShotStar: {
        // For frames 0-3, rows 0 and 1 together give eight directions 512 apart (45 degrees);
        // frame 4 uses a fixed angle per row.
        const double a = col == 4 ? (row == 1 ? 2872 : 3272) : (col + 4 * row) * 512;
        Bolt(c, cx, cy, a, 11, 2.6, rgb(255, 255, 220), rgb(60, 230, 120));
        break;
    }
    case Art::EnemyShot:
        // Row 0 points right, row 1 left (3072).
        Bolt(c, cx, cy, row == 0 ? 1024 : 3072, c.width(), 2.4 + col * 0.4, rgb(255, 240, 200),
             rgb(255, 70, 40));
        break;
    case Art::Smoke:
        Smoke(c, col, 5, k.kind == KIND_ROCKET_SMOKE ? rgb(150, 150, 150) : rgb(170, 165, 160));
        break;
    case Art::DrillShot: {
        // Frame 0 gets 2560 (down-left), 1 gets 1536 (down-right), 2 gets 3584 (up-left) and 3
        // gets 512 (up-right).
        const int quadrant[] = {2, 1, 3, 0}; // frame by quadrant of the angle
        Bolt(c, cx, cy, quadrant[col] * 1024 + 512, 9, 2.5, rgb(255, 255, 200), rgb(255, 160, 0));
        break;
    }
    case Art::BossShot:
        Orb(c, cx, cy, 5.5 - (col % 2) * 0.8, rgb(255, 240, 255), rgb(230, 40, 200));
        break;
    case Art::BossFan:
        Orb(c, cx, cy, 5.5 - (col % 2) * 0.8, rgb(255, 255, 210), rgb(255, 90, 20));
        break;
    case Art::HopShot:
        Bolt(c, cx, cy, 3072, c.width(), 3.5 + col * 0.5, rgb(255, 255, 255), rgb(60, 200, 255));
        break;
    case Art::HotExhaust:
        Orb(c, cx, cy, 4.4 - col * 0.6, rgb(255, 255, 180), rgb(255, 90, 20));
        break;
    case Art::SpreadShot:
        Orb(c, cx, cy, 4.2 - (col % 2) * 0.6, rgb(255, 220, 255), rgb(180, 60, 255));
        break;
    case Art::Ship:
        Ship(c, col);
        break;
    case Art::GunShip:
        GunShip(c, col, row);
        break;
    case Art::EnemyRocket:
        EnemyRocket(c, col, row);
        break;
    case Art::Drill:
        Drill(c, col);
        break;
    case Art::Blob:
        Blob(c, col);
        break;
    case Art::Asteroid: {
        // For variant 0, the base row holds frames by column, and column 10 above it continues the
        // count: one row above the base gives 11. Other cells return unpainted and end up fully
        // keyed.
        int index = row * k.cols + col;
        if (k.variant == 0) { // the big one: 0-10 on the base row, 11-13 up column 10
            if (row < k.baseRow && col != 10) return;
            index = row == k.baseRow ? col : 10 + (k.baseRow - row);
        }
        Asteroid(c, index, k.variant);
        break;
    }
    case Art::Boss:
        Boss(c, col, row);
        break;
    case Art::ChargeSpark:
        Orb(c, cx, cy, 3.5 + row, row ? rgb(255, 255, 220) : rgb(220, 240, 255),
            row ? rgb(255, 170, 40) : rgb(60, 140, 255));
        break;
    case Art::Spark:
        Orb(c, cx, cy, 2.8 - col * 0.5, rgb(255, 255, 220), rgb(255, 180, 40));
        break;
    case Art::WeaponIcon:
        WeaponIcon(c, col, row);
        break;
    case Art::Popup:
        Popup(c, k.variant);
        break;
    case Art::Explosion:
        Fireball(c, (col + 0.5) / 7, 53, rgb(255, 220, 120), rgb(255, 120, 30), rgb(110, 30, 20));
        break;
    case Art::Bubble: {
        // Odd frames shrink the bubble by half a pixel.
        const double r = 11 - (col % 2) * 0.5;
        c.circle(cx, cy, r, rgb(150, 220, 255, 200));
        c.circle(cx, cy, r - 1.5, rgb(30, 60, 90, 120));
        c.ellipse(cx - 4, cy - 5, 3, 2, rgb(255, 255, 255, 230));
        break;
    }
    case Art::RadarDots: {
        // Rows 0-4 are red and the rest blue; within each group row % 5 is the fade step, from
        // 0.85 of full brightness at the rim (step 0) down to 0.25 (step 4).
        const int fade = row % 5;
        // Enemies red, pickups blue, as the help text names them.
        const Rgba base = row < 5 ? rgb(255, 70, 50) : rgb(70, 130, 255);
        c.rect(0, 0, 3, 3, assetkit::scale(base, 0.25 + 0.15 * (4 - fade)));
        c.set(1, 1, assetkit::scale(base, 0.4 + 0.15 * (4 - fade)));
        break;
    }
    case Art::BossSmoke:
        Orb(c, cx, cy, 4.2 - col * 0.5, rgb(255, 200, 120), rgb(160, 60, 30));
        break;
    case Art::BossGlow:
        if (row == 0)
            Orb(c, cx, cy, 7 + col * 2, rgb(255, 255, 255), rgb(120, 160, 255));
        else
            Orb(c, cx, cy, 11.5, rgb(255, 255, 255), rgb(200, 120, 255));
        break;
    case Art::Bomb: {
        Canvas b(c.width(), c.height());
        for (int i = 0; i < 4; ++i) {
            // Four spikes at 256 + k × 1024, that is 22.5 degrees off the axes; each frame below
            // turns the picture another 256.
            double a = i * 1024 + 256;
            b.line(6, 6, int(6 + Dx(a) * 6), int(6 + Dy(a) * 6), rgb(200, 200, 200));
        }
        b.circle(6, 6, 3.6, rgb(140, 40, 40));
        b.circle(5, 5, 1.2, rgb(255, 200, 180));
        b.outline(rgb(30, 10, 10));
        c.draw(Rotated(b, col * 256), 0, 0);
        // Odd frames light the centre pixel.
        if (col % 2) c.set(6, 6, rgb(255, 255, 120));
        break;
    }
    case Art::RadarDot:
        // The ship a large white dot (the help text says so), the boss orange.
        c.circle(3, 3, 2.8, k.variant == 0 ? rgb(235, 235, 235) : rgb(255, 150, 40));
        c.circle(2.6, 2.6, 1, rgb(255, 255, 255));
        break;
    case Art::Debris:
        // Same seed in every frame, so each frame is the same chip, 0.25 pixel smaller and turned
        // 1.1 radians further.
        Rock(c, 3.6 - col * 0.25, 800, col * 1.1, rgb(160, 140, 120), rgb(50, 40, 36));
        break;
    case Art::Exhaust: {
        // Frame 0 gives 21 pixels, then 16.5, 12 and 7.5.
        const double len = 21 - col * 4.5; // frame 0 the longest flame
        // Three flames from outer to inner, each 3 pixels shorter, narrower and 1 pixel further
        // right. Pointing left (3072), the outer flame's right end stays at x = 21 and its bright
        // head is at the left.
        for (int i = 0; i < 3; ++i)
            Bolt(c, 21 - len / 2 + i, 4.5, 3072, len - i * 3, 3.2 - i * 0.7,
                 i == 2 ? rgb(255, 255, 255) : rgb(255, 230, 160),
                 i == 0 ? rgb(255, 80, 20) : rgb(255, 160, 60));
        break;
    }
    case Art::SubBlast: {
        const Rgba hot[] = {rgb(255, 220, 120), rgb(255, 255, 220), rgb(255, 160, 100)};
        const Rgba warm[] = {rgb(255, 110, 30), rgb(255, 200, 80), rgb(220, 60, 40)};
        // row picks the hot and warm colours and the seed, giving three differently coloured
        // blasts.
        Fireball(c, (col + 0.5) / 6, 71 + uint32_t(row), hot[row], warm[row], rgb(100, 30, 20));
        break;
    }
    }
}

bool Additive(const Kind& k) {
    // Bit 0x10 of the kind's draw mode marks additive drawing.
    return (k.drawMode & 0x10) != 0;
}

// Premultiplied for additive drawing; keyed at half opacity otherwise.
void Finish(Canvas& c, bool additive) {
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            // Additive frames premultiply colour by alpha: (200, 100, 50) at alpha 128 becomes
            // (100, 50, 25) and is kept. Pixels with alpha under 20 or channels summing under 24
            // become the key.
            Rgba p = c.get(x, y);
            if (additive) {
                const double a = p.a / 255.0;
                Rgba q = rgb(int(p.r * a), int(p.g * a), int(p.b * a));
                c.set(x, y, (p.a < 20 || q.r + q.g + q.b < 24) ? kKey : q);
            } else {
                // Other frames are cut at alpha 128: below it the key, otherwise the colour at
                // full opacity.
                c.set(x, y, p.a < 128 ? kKey : rgb(p.r, p.g, p.b));
            }
        }
}

} // namespace

Canvas SpriteSheet() {
    // Each kind is painted frame by frame into its own canvas, finished, and copied into the cell
    // the layout gives for it.
    const SheetLayout& l = Layout();
    Canvas sheet(l.width, l.height, kKey);
    for (const Kind& k : Kinds()) {
        if (k.art == Art::None) continue;
        const Cell cell = l.cells[k.kind];
        // The cell's y marks the kind's base row, so rows above baseRow are placed above it.
        const int top = cell.y - k.baseRow * k.h;
        for (int row = 0; row < k.rows; ++row)
            for (int col = 0; col < k.cols; ++col) {
                // A fresh canvas per frame, so nothing from one frame carries into the next.
                Canvas f(k.w, k.h);
                Paint(f, k, col, row);
                Finish(f, Additive(k));
                for (int y = 0; y < k.h; ++y)
                    for (int x = 0; x < k.w; ++x) {
                        Rgba p = f.get(x, y);
                        // Matches red, green and blue only, so the key is skipped whatever its
                        // alpha, and the sheet's key background shows through.
                        if (p.r == kKey.r && p.g == kKey.g && p.b == kKey.b) {
                            if (k.art != Art::WeaponIcon) continue;
                            // The weapon icon's keyed pixels become black, because the HUD draws
                            // it without the key.
                            p = rgb(0, 0, 0); // drawn without the key
                        }
                        // Frames run left to right by column and downwards by row from the cell's
                        // corner.
                        sheet.set(cell.x + col * k.w + x, top + row * k.h + y, p);
                    }
            }
    }
    return sheet;
}

} // namespace zyrath
