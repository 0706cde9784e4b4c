#include "web_screen.h"

#include "graphics/pc_charset.h"

namespace platform::web {

WebScreen::WebScreen()
    : snapshot_(std::make_unique<graphics::DisplaySnapshot>()), shown_(std::make_unique<graphics::DisplaySnapshot>()) {}

bool WebScreen::textMode() const { return graphics::display().biosMode() != graphics::biosGraphics256; }

bool WebScreen::changedSince(std::int64_t ms) const {
  if (!anyShown_) return true;
  if (graphics::display().version() != shown_->version) return true;
  const window::BlinkPhase phase = window::blinkPhaseAt(ms);
  return phase != shownPhase_ && window::blinkShows(*shown_, shownPhase_, phase);
}

bool WebScreen::blinks() const {
  return !anyShown_ || window::blinkShows(*shown_, window::BlinkPhase{true, true}, window::BlinkPhase{false, false});
}

bool WebScreen::update(std::int64_t ms) {
  auto& display = graphics::display();
  display.snapshot(*snapshot_);
  const window::BlinkPhase phase = window::blinkPhaseAt(ms);
  const bool changed =
      window::updatePicture(*snapshot_, phase, anyShown_ ? shown_.get() : nullptr, shownPhase_, picture_, changedRows_);
  textChanged_ = !anyShown_ || snapshot_->characters != shown_->characters ||
                 snapshot_->cursorRow != shown_->cursorRow || snapshot_->columns != shown_->columns;
  std::swap(snapshot_, shown_);
  shownPhase_ = phase;
  anyShown_ = true;
  firstRow_ = rowCount_ = 0;
  if (!changed) return false;

  const auto size = static_cast<std::size_t>(picture_.width) * static_cast<std::size_t>(picture_.height) * 4;
  if (rgba_.size() != size) rgba_.assign(size, 0);
  int first = -1, last = -1;
  for (int y = 0; y < picture_.height; ++y) {
    if (!changedRows_[static_cast<std::size_t>(y)]) continue;
    if (first < 0) first = y;
    last = y;
    const std::uint8_t* in = &picture_.indices[static_cast<std::size_t>(y) * picture_.width];
    std::uint8_t* out = &rgba_[static_cast<std::size_t>(y) * picture_.width * 4];
    for (int x = 0; x < picture_.width; ++x, out += 4) {
      const window::Argb colour = picture_.colours[in[x]];
      out[0] = static_cast<std::uint8_t>(colour >> 16);
      out[1] = static_cast<std::uint8_t>(colour >> 8);
      out[2] = static_cast<std::uint8_t>(colour);
      out[3] = 255;
    }
  }
  if (first < 0) return false;
  firstRow_ = first;
  rowCount_ = last - first + 1;
  return true;
}

std::string WebScreen::rowsText() const {
  std::string text;
  if (!anyShown_) return text;
  const graphics::DisplaySnapshot& shown = *shown_;
  for (int row = 0; row < shown.rows; ++row) {
    const std::size_t lineStart = text.size();
    std::size_t lineEnd = lineStart;
    for (int column = 0; column < shown.columns; ++column) {
      const char32_t c =
          graphics::pcToUnicode(shown.characters[static_cast<std::size_t>(row * shown.columns + column)]);
      // UTF-8; the PC set stays within three bytes.
      if (c < 0x80) {
        text += static_cast<char>(c);
      } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
      }
      if (c != U' ' && c != U'\u00A0') lineEnd = text.size();
    }
    text.resize(lineEnd);
    text += '\n';
  }
  return text;
}

}  // namespace platform::web
