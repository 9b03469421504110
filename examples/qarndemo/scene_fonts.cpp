// Scene 2: the built-in font's 96 characters, three alignments on one guide, several lines, a
// negative number, and the data's strip font.
#include "demo.h"

namespace {

class FontsScene : public DemoScene {
  public:
    const char* Title() const override { return "2 Fonts"; }
    void Draw(const DemoFrame& f, Q2DSurface* s) override {
        Q2DSurface* font = &f.display->internalFont;
        s->Clear(0x806040);
        // Room for 32 characters and the terminating zero.
        char row[33];
        for (int r = 0; r < 3; ++r) {
            // Row r holds codes 32 + 32r to 63 + 32r, so the three rows cover codes 32 to 127 once
            // each.
            for (int i = 0; i < 32; ++i)
                row[i] = char(32 + 32 * r + i);
            row[32] = 0;
            s->DrawFont(4, 22 + 14 * r, font, row, 0x01, 0);
        }
        // The line at x = 160 is the guide the three strings below share; it spans y 68 to 114
        // around their rows at 70, 84 and 98.
        s->DrawLine(160, 68, 160, 114, 0x00FFFF, 0, 0);
        s->DrawFont(160, 70, font, "Left aligned", 0x01, 0);
        s->DrawFont(160, 84, font, "Right aligned", 0x101, 0);
        s->DrawFont(160, 98, font, "Centred", 0x201, 0);
        s->DrawFont(8, 124, font, "Several lines\nof text, one\r\nafter another.", 0x01, 0);
        s->DrawFont(312, 124, font, -40960, 0x101, 0);
        s->DrawFont(312, 138, font, "(number, right)", 0x101, 0);
        // The strip font holds only kDemoFontSet's characters, so this text and the number below
        // keep to capitals, digits, space, '-' and '!'.
        s->DrawFont(8, 186, &f.data->font, "QARN DEMO 2026!", 0x01, 0);
        s->DrawFont(312, 214, &f.data->font, -305, 0x101, 0);
    }
};

} // namespace

std::unique_ptr<DemoScene> NewFontsScene() {
    return std::make_unique<FontsScene>();
}
