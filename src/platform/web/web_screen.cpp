/*
 * Takes a snapshot of the display model, has the picture code render it to palette indices, and
 * turns the changed rows into RGBA bytes. update() drives this: it compares the new snapshot with
 * the one last shown, settles the output size, then either copies rows through the palette or, for
 * text with a size asked for, has spreadText() scale them. Scaling uses tap tables from
 * spreadAxis(), one for columns and one for rows. A size change sets resized_, which holds until
 * the next update() and makes it redo the whole picture. changedSince(), blinks() and rowsText()
 * answer from the snapshot that update() last kept.
 */
#include "web_screen.h"

#include <algorithm>

#include "graphics/pc_charset.h"

namespace platform::web {

AxisTaps spreadAxis(int sourceSize, int outputSize) {
  AxisTaps taps;
  // A size of zero or less gives empty tables, so there is no output pixel to look up.
  if (sourceSize <= 0 || outputSize <= 0) return taps;
  const auto n = static_cast<std::size_t>(outputSize);
  taps.first.resize(n);
  taps.count.resize(n);
  taps.offset.resize(n);
  const std::int64_t source = sourceSize, output = outputSize;
  if (outputSize >= sourceSize) {
    taps.total = 1;
    for (std::int64_t d = 0; d < output; ++d) {
      const auto i = static_cast<std::size_t>(d);
      // The centre of output pixel d is (2d + 1) / (2 * output) of the way along the source. From
      // 2 pixels to 5, d = 0..4 gives 0, 0, 1, 1, 1; equal sizes map one to one.
      taps.first[i] = static_cast<int>((2 * d + 1) * source / (2 * output));
      taps.count[i] = 1;
      taps.offset[i] = static_cast<int>(taps.weights.size());
      taps.weights.push_back(1);
    }
    return taps;
  }
  // In units of 1/output of a source pixel: source pixel s spans
  // [s * output, (s + 1) * output), output pixel d spans [d * source, (d + 1) * source).
  taps.total = sourceSize;
  // From 3 pixels to 2, pixel 0 spans [0, 3) and takes source pixels 0 and 1 with weights 2 and 1;
  // pixel 1 spans [3, 6) and takes 1 and 2 with weights 1 and 2. Both sums are 3, the total.
  for (std::int64_t d = 0; d < output; ++d) {
    const auto i = static_cast<std::size_t>(d);
    const std::int64_t start = d * source, end = start + source;
    // The end is exclusive, hence end - 1: in the 3 to 2 case the last span ends at 6, and 6 / 2
    // would name source pixel 3, past the last one.
    const std::int64_t firstSource = start / output, lastSource = (end - 1) / output;
    taps.first[i] = static_cast<int>(firstSource);
    taps.count[i] = static_cast<int>(lastSource - firstSource + 1);
    taps.offset[i] = static_cast<int>(taps.weights.size());
    for (std::int64_t s = firstSource; s <= lastSource; ++s)
      taps.weights.push_back(static_cast<int>(std::min(end, (s + 1) * output) - std::max(start, s * output)));
  }
  return taps;
}

void WebScreen::setTextOutputSize(int width, int height) {
  if (width == textWidth_ && height == textHeight_) return;
  // If either side is not positive, both become 0, which update() takes as no scaling.
  textWidth_ = width > 0 && height > 0 ? width : 0;
  textHeight_ = width > 0 && height > 0 ? height : 0;
  resized_ = true;
}

// The text picture at its output size: the source rows that changed spread
// across, then the output rows that take from them spread down. Returns
// the output rows first..last that changed.
void WebScreen::spreadText(int& first, int& last) {
  const int width = outWidth_, height = outHeight_;
  // New tables make the cached spread rows useless, so all source rows are marked to be spread
  // again.
  if (resized_ || columns_.first.size() != static_cast<std::size_t>(width) ||
      rows_.first.size() != static_cast<std::size_t>(height)) {
    columns_ = spreadAxis(picture_.width, width);
    rows_ = spreadAxis(picture_.height, height);
    std::fill(changedRows_.begin(), changedRows_.end(), 1);
  }
  // This cache lives between calls: unchanged rows are skipped below, but an output row may still
  // mix them with a changed neighbour.
  spreadRows_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(picture_.height));
  for (int y = 0; y < picture_.height; ++y) {
    if (!changedRows_[static_cast<std::size_t>(y)]) continue;
    const std::uint8_t* in = &picture_.indices[static_cast<std::size_t>(y) * picture_.width];
    std::uint32_t* out = &spreadRows_[static_cast<std::size_t>(y) * width];
    for (int x = 0; x < width; ++x) {
      const auto i = static_cast<std::size_t>(x);
      const int* weight = &columns_.weights[static_cast<std::size_t>(columns_.offset[i])];
      std::uint32_t r = 0, g = 0, b = 0;
      for (int k = 0; k < columns_.count[i]; ++k) {
        const window::Argb c = picture_.colours[in[columns_.first[i] + k]];
        const auto w = static_cast<std::uint32_t>(weight[k]);
        r += (c >> 16 & 0xFF) * w;
        g += (c >> 8 & 0xFF) * w;
        b += (c & 0xFF) * w;
      }
      // Adding half the total rounds to nearest: 255 and 0 with weights 2 and 1 give (510 + 1) / 3
      // = 170. As the weights sum to the total, a channel stays within 255 and cannot spill into
      // the next.
      const auto total = static_cast<std::uint32_t>(columns_.total), half = total / 2;
      out[x] = (r + half) / total << 16 | (g + half) / total << 8 | (b + half) / total;
    }
  }
  first = last = -1;
  for (int y = 0; y < height; ++y) {
    const auto i = static_cast<std::size_t>(y);
    bool changed = false;
    // One changed source row is enough to redo the output row, which is then mixed from all its
    // source rows.
    for (int k = 0; k < rows_.count[i] && !changed; ++k)
      changed = changedRows_[static_cast<std::size_t>(rows_.first[i] + k)] != 0;
    if (!changed) continue;
    if (first < 0) first = y;
    last = y;
    const int* weight = &rows_.weights[static_cast<std::size_t>(rows_.offset[i])];
    std::uint8_t* out = &rgba_[i * static_cast<std::size_t>(width) * 4];
    const auto total = static_cast<std::uint32_t>(rows_.total), half = total / 2;
    for (int x = 0; x < width; ++x, out += 4) {
      std::uint32_t r = 0, g = 0, b = 0;
      for (int k = 0; k < rows_.count[i]; ++k) {
        const std::uint32_t c = spreadRows_[static_cast<std::size_t>(rows_.first[i] + k) * width + x];
        const auto w = static_cast<std::uint32_t>(weight[k]);
        r += (c >> 16 & 0xFF) * w;
        g += (c >> 8 & 0xFF) * w;
        b += (c & 0xFF) * w;
      }
      out[0] = static_cast<std::uint8_t>((r + half) / total);
      out[1] = static_cast<std::uint8_t>((g + half) / total);
      out[2] = static_cast<std::uint8_t>((b + half) / total);
      out[3] = 255;
    }
  }
}

WebScreen::WebScreen()
    : snapshot_(std::make_unique<graphics::DisplaySnapshot>()), shown_(std::make_unique<graphics::DisplaySnapshot>()) {}

bool WebScreen::textMode() const { return graphics::display().biosMode() != graphics::biosGraphics256; }

bool WebScreen::changedSince(std::int64_t ms) const {
  if (!anyShown_ || resized_) return true;
  // Comparing versions spares taking a snapshot; a blink is looked at only when the model is
  // unchanged.
  if (graphics::display().version() != shown_->version) return true;
  const window::BlinkPhase phase = window::blinkPhaseAt(ms);
  return phase != shownPhase_ && window::blinkShows(*shown_, shownPhase_, phase);
}

bool WebScreen::blinks() const {
  // Before the first picture the answer is yes, so that a wait stays timed.
  return !anyShown_ || window::blinkShows(*shown_, window::BlinkPhase{true, true}, window::BlinkPhase{false, false});
}

bool WebScreen::update(std::int64_t ms) {
  auto& display = graphics::display();
  display.snapshot(*snapshot_);
  const window::BlinkPhase phase = window::blinkPhaseAt(ms);
  const bool changed =
      window::updatePicture(*snapshot_, phase, anyShown_ ? shown_.get() : nullptr, shownPhase_, picture_, changedRows_);
  // Must come before the swap, while shown_ still holds the previous screen.
  textChanged_ = !anyShown_ || snapshot_->characters != shown_->characters ||
                 snapshot_->cursorRow != shown_->cursorRow || snapshot_->columns != shown_->columns;
  // Swapping pointers keeps the new screen as shown_ and leaves the old buffer for the next
  // snapshot.
  std::swap(snapshot_, shown_);
  shownPhase_ = phase;
  anyShown_ = true;
  firstRow_ = rowCount_ = 0;
  if (!changed && !resized_) return false;

  const bool spread = textMode() && textWidth_ > 0;
  const int width = spread ? textWidth_ : picture_.width, height = spread ? textHeight_ : picture_.height;
  if (width != outWidth_ || height != outHeight_) {
    outWidth_ = width;
    outHeight_ = height;
    resized_ = true;
  }
  const auto size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  // A new shape with the same byte count keeps the old bytes; they are overwritten because a
  // resize marks all rows below.
  if (rgba_.size() != size) rgba_.assign(size, 0);
  if (resized_) std::fill(changedRows_.begin(), changedRows_.end(), 1);
  int first = -1, last = -1;
  if (spread) {
    spreadText(first, last);
  } else {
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
  }
  // Cleared only now, since spreadText() reads it to decide whether to rebuild its tables.
  resized_ = false;
  if (first < 0) return false;
  firstRow_ = first;
  // One range covers everything: changes in rows 3 and 10 alone give 8 rows from 3, and those
  // between still hold their current pixels.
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
      graphics::appendUtf8(text, c);
      // lineEnd follows the last character that is neither a space nor a no-break space; cutting
      // there drops trailing blanks but keeps inner ones. An empty row still gives its line break,
      // so line numbers match screen rows.
      if (c != U' ' && c != U'\u00A0') lineEnd = text.size();
    }
    text.resize(lineEnd);
    text += '\n';
  }
  return text;
}

}  // namespace platform::web
