// The engine's font, primitive, mask and 3D render calls, reached through one door: each wrapper
// calls the surface's member when this build of the engine has it and does nothing otherwise, so
// the game builds against every stage of the engine's graphics.
#ifndef ZYRATH_ENGINE_CALLS_H
#define ZYRATH_ENGINE_CALLS_H

#include "q2dsurface.h"
#include "q2dsurface_rgba.h"
#include "q3dsurface.h"

#include <utility>

namespace zdraw {
namespace detail {
// Overload rank: the int version (the member exists) wins over the long one (fallback).
#define ZDRAW_CALL(name, member, ret, fallback)                                                              \
    template <class S, class... A>                                                                           \
    auto name##_(int, S* s, A&&... a)->decltype(s->member(std::forward<A>(a)...)) {                          \
        return s->member(std::forward<A>(a)...);                                                             \
    }                                                                                                        \
    template <class S, class... A> ret name##_(long, S*, A&&...) {                                           \
        return fallback;                                                                                     \
    }
// Each use makes name_ a pair of overloads called with a literal 0. The int overload exists only
// when s->member(args...) compiles, and 0 matches int exactly, so it wins. Otherwise only the long
// overload is left, and it returns the fallback. The fallback is also chosen, without any message,
// when the member exists but the given arguments do not fit it.
ZDRAW_CALL(drawFont, DrawFont, void, void())
ZDRAW_CALL(fontWidth, GetFontWidth, int32_t, 0)
ZDRAW_CALL(fontHeight, GetFontHeight, int32_t, 0)
ZDRAW_CALL(fontPadding, SetFontPadding, void, void())
ZDRAW_CALL(fontCharacters, SetFontCharacters, void, void())
ZDRAW_CALL(tableVwf, BuildTableVwf, void, void())
ZDRAW_CALL(tableMask, BuildTableMask, void, void())
ZDRAW_CALL(intersect, Intersect, bool, false)
ZDRAW_CALL(line, DrawLine, void, void())
ZDRAW_CALL(rect, DrawRect, void, void())
ZDRAW_CALL(gradient, GradientRect, void, void())
ZDRAW_CALL(render, Render, void, void())
#undef ZDRAW_CALL
} // namespace detail

inline void DrawFont(Q2DSurface* t, int32_t x, int32_t y, Q2DSurface* font, const char* text, int32_t flags,
                     dword property) {
    // The text is cast to char* because that is the argument type the member is probed with.
    detail::drawFont_(0, t, x, y, font, const_cast<char*>(text), flags, property);
}
inline int32_t FontWidth(Q2DSurface* font, const char* text) {
    // Gives 0 when the font has no GetFontWidth.
    return int32_t(detail::fontWidth_(0, font, const_cast<char*>(text)));
}
inline int32_t FontHeight(Q2DSurface* font) {
    // The member is probed with a null char pointer as its only argument. Without the member, the
    // height is 0.
    return int32_t(detail::fontHeight_(0, font, static_cast<char*>(nullptr)));
}
inline void FontPadding(Q2DSurface* font, int32_t x, int32_t y) {
    detail::fontPadding_(0, font, x, y);
}
inline void FontCharacters(Q2DSurface* font, uint16_t first, uint16_t last) {
    detail::fontCharacters_(0, font, first, last);
}
inline void BuildTableVwf(Q2DSurface* font, dword count) {
    detail::tableVwf_(0, font, count);
}
inline void BuildTableMask(Q2DSurface* s, unsigned char threshold) {
    detail::tableMask_(0, s, threshold);
}
inline bool Intersect(Q2DSurface* s, int32_t x1, int32_t y1, tagRECT* r1, int32_t x2, int32_t y2, tagRECT* r2,
                      Q2DSurface* other) {
    // A null tagPOINT* is added as the last argument. Without the member, the result is false.
    return bool(detail::intersect_(0, s, x1, y1, r1, x2, y2, r2, other, static_cast<tagPOINT*>(nullptr)));
}
inline void Line(Q2DSurface* t, int32_t x1, int32_t y1, int32_t x2, int32_t y2, dword colour, int32_t flags,
                 dword property) {
    detail::line_(0, t, x1, y1, x2, y2, colour, flags, property);
}
inline void Rect(Q2DSurface* t, const tagRECT* r, dword colour, int32_t flags, dword property) {
    detail::rect_(0, t, r, colour, flags, property);
}
inline void Gradient(Q2DSurface* t, const tagRECT* r, dword tl, dword tr, dword bl, dword br, int32_t flags) {
    detail::gradient_(0, t, r, tl, tr, bl, br, flags);
}
// This overload probes the RGBA surface type for its own GradientRect.
inline void Gradient(Q2DSurfaceRGBA* t, const tagRECT* r, dword tl, dword tr, dword bl, dword br,
                     int32_t flags) {
    detail::gradient_(0, t, r, tl, tr, bl, br, flags);
}
inline void Render(Q2DSurface* t, int32_t x, int32_t y, Q3DSurface* object, dword flags, dword property) {
    detail::render_(0, t, x, y, object, flags, property);
}

} // namespace zdraw

#endif
