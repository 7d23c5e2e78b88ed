#include "ui/PaletteRefresh.hpp"

namespace ui {

namespace {
PaletteView* shownPalette = nullptr; // main thread only
} // namespace

PaletteView::~PaletteView() = default;

void setPaletteView(PaletteView* palette) {
    shownPalette = palette;
}

void RefreshPaletteStates() {
    if (shownPalette != nullptr) {
        shownPalette->refreshStates();
    }
}

void RefreshPaletteEnabling() {
    if (shownPalette != nullptr) {
        shownPalette->refreshEnabling();
    }
}

} // namespace ui
