// SVG drawing of dialogs in the classic Windows look ("Windows Standard" colours).
#include "platform/dialog_svg.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/controls.h"
#include "platform/window.h"

namespace {

// The classic system colours.
constexpr const char kFace[] = "#d4d0c8";        // COLOR_3DFACE
constexpr const char kHighlight[] = "#ffffff";   // COLOR_3DHILIGHT
constexpr const char kShadow[] = "#808080";      // COLOR_3DSHADOW
constexpr const char kDarkShadow[] = "#404040";  // COLOR_3DDKSHADOW
constexpr const char kWindow[] = "#ffffff";      // COLOR_WINDOW
constexpr const char kText[] = "#000000";        // COLOR_WINDOWTEXT
constexpr const char kSelection[] = "#0a246a";   // COLOR_HIGHLIGHT
constexpr const char kSelectionText[] = "#ffffff";
constexpr const char kGrayText[] = "#808080";

// Pixel metrics of the classic look at 96 dpi.
constexpr int kBaselinePx = 10;        // from the top of a line of text to its baseline
// Used in place of the control's own height, which DrawComboBox does not receive.
constexpr int kComboFieldPx = 21;      // height of a combo box's selection field
constexpr int kCheckBoxPx = 13;        // a radio button's circle, a check box's square
constexpr int kCheckTextGapPx = 4;     // from the mark to the label
constexpr int kGroupTextIndentPx = 8;  // from a group box's left edge to its caption
constexpr int kListTextIndentPx = 2;   // from an item's left edge to its text

std::string Number(double value) {
  char buffer[32];
  // %g writes six significant digits and drops trailing zeros: 13 gives "13", 6.50 gives "6.5".
  // From 1000000 up it would switch to exponent form, but 16-bit control ids still print in full.
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

std::string Escape(const std::string& text) {
  std::string out;
  // One pass over the input, so the ampersands of entities just written are not escaped again.
  // UTF-8 bytes above 0x7F fall to the default case and pass through unchanged.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;  // attributes are in double quotes
      default:
        out += c;
    }
  }
  return out;
}

// About the width the classic font gives `text`; only used to clear a group box's frame
// behind its caption.
int EstimateTextWidth(const std::string& text) {
  // Adds up per-character guesses: "File" is 7 + 3 + 3 + 6 = 19 pixels.
  int width = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte of the same character
    if (std::string("iljtfr.,:;'!| ").find(static_cast<char>(c)) != std::string::npos) {
      width += 3;
    } else if (c == 'm' || c == 'w' || c == 'M' || c == 'W') {
      // Tested ahead of the capitals, so M and W get 9 rather than 7.
      width += 9;
    } else if (c >= 'A' && c <= 'Z') {
      width += 7;
    } else {
      width += 6;
    }
  }
  return width;
}

// Collects the drawing in one string. SVG paints in document order, so a later call covers an
// earlier one, and callers must put backgrounds first. A group opened through Raw has to be closed
// through Raw as well.
class SvgWriter {
 public:
  // Nothing is escaped here; text that comes from a control must go through Escape first, or
  // through Text.
  void Raw(const std::string& text) { out_ += text; }

  void Rect(double x, double y, double w, double h, const char* fill,
            const std::string& extra = "") {
    out_ += "<rect x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" width=\"" + Number(w) +
            "\" height=\"" + Number(h) + "\" fill=\"" + fill + "\"" + extra + "/>\n";
  }

  void Polyline(const std::string& points, const char* stroke) {
    // Without fill="none" SVG would fill the area the line encloses with black.
    out_ += "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"" + stroke + "\"/>\n";
  }

  void Text(double x, double y, const std::string& text, const char* fill,
            const std::string& extra = "") {
    // `y` is the baseline, not the top of the line, which is why callers add kBaselinePx. The
    // content is escaped, but `extra` goes in as markup and must be well formed.
    out_ += "<text x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" fill=\"" + fill + "\"" + extra +
            ">" + Escape(text) + "</text>\n";
  }

  // A 3D edge one pixel wide at inset `inset` of the w by h box: `top_left` on the top and
  // left sides, `bottom_right` on the others (as DrawEdge draws one of its two lines).
  void EdgeLine(int w, int h, int inset, const char* top_left, const char* bottom_right) {
    // A one-pixel stroke is centred on its path, so the half pixel makes it cover one whole row or
    // column instead of blurring over two. A 13 by 13 box at inset 0 runs from 0.5 to 12.5, at
    // inset 1 from 1.5 to 11.5.
    const double left = inset + 0.5, top = inset + 0.5;
    const double right = w - inset - 0.5, bottom = h - inset - 0.5;
    Polyline(Number(left) + "," + Number(bottom) + " " + Number(left) + "," + Number(top) + " " +
                 Number(right) + "," + Number(top),
             top_left);
    // Both lines share the lower-left and upper-right corners, and this one, drawn second, shows
    // there.
    Polyline(Number(left) + "," + Number(bottom) + " " + Number(right) + "," + Number(bottom) +
                 " " + Number(right) + "," + Number(top),
             bottom_right);
  }

  void SunkenEdge(int w, int h) {
    // The light comes from the upper left, so a sunken box is dark on those sides and RaisedEdge
    // is light on them. Either edge takes two pixels from each side of the box.
    EdgeLine(w, h, 0, kShadow, kHighlight);
    EdgeLine(w, h, 1, kDarkShadow, kFace);
  }

  void RaisedEdge(int w, int h) {
    EdgeLine(w, h, 0, kFace, kDarkShadow);
    EdgeLine(w, h, 1, kHighlight, kShadow);
  }

  const std::string& Str() const { return out_; }

 private:
  std::string out_;
};

// A raised button face of w by h at (x, y) with a black triangle pointing `direction`
// ('d' down, 'l' left, 'r' right).
void ArrowButton(SvgWriter& svg, int x, int y, int w, int h, char direction) {
  // The group moves the origin to the button's corner, since EdgeLine can draw only from (0, 0).
  svg.Raw("<g transform=\"translate(" + Number(x) + "," + Number(y) + ")\">\n");
  svg.Rect(0, 0, w, h, kFace);
  svg.RaisedEdge(w, h);
  const double cx = w / 2.0, cy = h / 2.0;
  std::string points;
  if (direction == 'd') {
    // For a 16 by 16 button the centre is 8,8 and the corners are 4.5,6 and 11.5,6 with the tip at
    // 8,9.5.
    points = Number(cx - 3.5) + "," + Number(cy - 2) + " " + Number(cx + 3.5) + "," +
             Number(cy - 2) + " " + Number(cx) + "," + Number(cy + 1.5);
  } else {
    // The sign mirrors the triangle. For 'l' the upright side is at cx + 2 and the point at cx -
    // 1.5; any other letter but 'd' points right.
    const double tip = direction == 'l' ? -2 : 2;
    points = Number(cx - tip) + "," + Number(cy - 3.5) + " " + Number(cx - tip) + "," +
             Number(cy + 3.5) + " " + Number(cx + tip * 0.75) + "," + Number(cy);
  }
  svg.Raw("<polygon points=\"" + points + "\" fill=\"" + kText + "\"/>\n");
  svg.Raw("</g>\n");
}

void DrawStatic(SvgWriter& svg, const PlatformWindow& control, int w) {
  const DWORD align = control.style & SS_TYPEMASK;
  const char* fill = (control.style & WS_DISABLED) ? kGrayText : kText;
  if (align == SS_CENTER) {
    // The anchor makes x the middle of the text, or its end in the next case, so the renderer's
    // real font width counts and no estimate is needed.
    svg.Text(w / 2.0, kBaselinePx, control.text, fill, " text-anchor=\"middle\"");
  } else if (align == SS_RIGHT) {
    svg.Text(w, kBaselinePx, control.text, fill, " text-anchor=\"end\"");
  } else {
    // Static types other than centre and right are drawn as left-aligned text.
    svg.Text(0, kBaselinePx, control.text, fill);
  }
}

void DrawGroupBox(SvgWriter& svg, const ButtonControl& box, int w, int h) {
  // The etched frame runs through the middle of the caption's line.
  const int frame_top = kFontHeightPx / 2;
  // The groove is two outlines, a dark one and a light one shifted by one pixel right and down.
  // Both are a pixel smaller than the space available, so the shifted one still ends at w and h.
  svg.Raw("<g transform=\"translate(0," + Number(frame_top) + ")\">\n");
  svg.EdgeLine(w - 1, h - frame_top - 1, 0, kShadow, kShadow);
  svg.Raw("</g>\n<g transform=\"translate(1," + Number(frame_top + 1) + ")\">\n");
  svg.EdgeLine(w - 1, h - frame_top - 1, 0, kHighlight, kHighlight);
  svg.Raw("</g>\n");
  if (!box.text.empty()) {
    // Must come after the frame, which it paints over, and before the caption. It leaves two
    // pixels on either side: a caption estimated at 19 pixels clears x from 6 to 29.
    svg.Rect(kGroupTextIndentPx - 2, 0, EstimateTextWidth(box.text) + 4, kFontHeightPx, kFace);
    svg.Text(kGroupTextIndentPx, kBaselinePx, box.text, kText);
  }
}

void DrawCheckButton(SvgWriter& svg, const ButtonControl& button, int h) {
  // Centres the mark in the control's height: h = 21 puts it 4 pixels down. A control lower than
  // the mark gives a negative value, and the mark overhangs equally above and below.
  const double top = (h - kCheckBoxPx) / 2.0;
  const bool checked = button.check == BST_CHECKED;
  if (button.IsRadio()) {
    const double c = kCheckBoxPx / 2.0;  // centre, from the box's corner
    svg.Raw("<g class=\"radio\" transform=\"translate(0," + Number(top) + ")\">\n");
    svg.Raw("<circle cx=\"" + Number(c) + "\" cy=\"" + Number(c) + "\" r=\"5.5\" fill=\"" +
            kWindow + "\"/>\n");
    // Sunken: the upper-left halves of the two rings are dark, the lower-right ones light.
    auto ring = [&](double r, const char* upper_left, const char* lower_right) {
      // The factor is the sine and cosine of 45 degrees, so the arcs meet on the circle's
      // lower-left to upper-right diagonal. For r = 6 around 6.5 that is about 2.26,10.74 and
      // 10.74,2.26.
      const double d = r * 0.70710678;
      const std::string lower_left = Number(c - d) + " " + Number(c + d);
      const std::string upper_right = Number(c + d) + " " + Number(c - d);
      // Each arc is exactly half the circle, so the sweep flag of 1, clockwise, picks the side:
      // from the lower left it passes the upper left, and on the way back the lower right.
      const std::string arc = " A" + Number(r) + " " + Number(r) + " 0 0 1 ";
      svg.Raw("<path d=\"M" + lower_left + arc + upper_right + "\" fill=\"none\" stroke=\"" +
              upper_left + "\"/>\n");
      svg.Raw("<path d=\"M" + upper_right + arc + lower_left + "\" fill=\"none\" stroke=\"" +
              lower_right + "\"/>\n");
    };
    ring(6, kShadow, kHighlight);
    ring(5, kDarkShadow, kFace);
    if (checked) {
      svg.Raw("<circle class=\"mark\" cx=\"" + Number(c) + "\" cy=\"" + Number(c) +
              "\" r=\"2\" fill=\"" + kText + "\"/>\n");
    }
    svg.Raw("</g>\n");
  } else {
    svg.Raw("<g class=\"checkbox\" transform=\"translate(0," + Number(top) + ")\">\n");
    svg.Rect(0, 0, kCheckBoxPx, kCheckBoxPx, kWindow);
    svg.SunkenEdge(kCheckBoxPx, kCheckBoxPx);
    if (button.check != BST_UNCHECKED) {
      // The indeterminate state shows the same tick in gray, unlike a radio button, which gets its
      // dot only when checked.
      const char* fill = button.check == BST_CHECKED ? kText : kGrayText;
      svg.Raw(std::string("<polyline class=\"mark\" points=\"3.5,6 5.5,8.5 9.5,4\" fill=\"none\" "
                          "stroke=\"") +
              fill + "\" stroke-width=\"2\"/>\n");
    }
    svg.Raw("</g>\n");
  }
  // The mark's height cancels out, leaving (h - kFontHeightPx) / 2 + kBaselinePx, the same
  // centring as a push button's text.
  svg.Text(kCheckBoxPx + kCheckTextGapPx, top + (kCheckBoxPx - kFontHeightPx) / 2.0 + kBaselinePx,
           button.text, (button.style & WS_DISABLED) ? kGrayText : kText);
}

void DrawPushButton(SvgWriter& svg, const ButtonControl& button, int w, int h) {
  svg.Rect(0, 0, w, h, kFace);
  svg.RaisedEdge(w, h);
  svg.Text(w / 2.0, (h - kFontHeightPx) / 2.0 + kBaselinePx, button.text, kText,
           " text-anchor=\"middle\"");
}

void DrawComboBox(SvgWriter& svg, const ComboBoxControl& combo, int w) {
  const int h = kComboFieldPx;
  svg.Rect(0, 0, w, h, kWindow);
  svg.SunkenEdge(w, h);
  const int button = kScrollBarPx;
  ArrowButton(svg, w - kSunkenEdgePx - button, kSunkenEdgePx, button, h - 2 * kSunkenEdgePx, 'd');
  // The clip stops long text from running over the arrow button. Its width is held at 0 or more
  // because SVG does not allow a negative one, which a very narrow control would give.
  svg.Raw("<clipPath id=\"field-" + Number(combo.id) + "\"><rect x=\"2\" y=\"2\" width=\"" +
          Number(std::max(0, w - 2 * kSunkenEdgePx - button)) + "\" height=\"" +
          Number(h - 2 * kSunkenEdgePx) + "\"/></clipPath>\n");
  svg.Text(kSunkenEdgePx + 2, (h - kFontHeightPx) / 2.0 + kBaselinePx, combo.FieldText(), kText,
           " class=\"field\" clip-path=\"url(#field-" + Number(combo.id) + ")\"");
}

void DrawListBox(SvgWriter& svg, const ListBoxControl& list, int w, int h) {
  // The divisions below rely on nonzero `rows`, `column_width` and `columns` in this layout.
  const ListBoxControl::Layout layout = list.ComputeLayout();
  const int edge = (list.style & WS_BORDER) ? kSunkenEdgePx : 0;
  svg.Rect(0, 0, w, h, kWindow);
  if (edge) svg.SunkenEdge(w, h);
  // References resolve by id across the whole drawing, so the control id is part of the name, and
  // the prefix keeps lists apart from combo boxes.
  const std::string clip = "list-" + Number(list.id);
  svg.Raw("<clipPath id=\"" + clip + "\"><rect x=\"" + Number(edge) + "\" y=\"" + Number(edge) +
          "\" width=\"" + Number(layout.client_width) + "\" height=\"" +
          Number(layout.client_height) + "\"/></clipPath>\n");
  svg.Raw("<g clip-path=\"url(#" + clip + ")\">\n");
  const bool columns = (list.style & LBS_MULTICOLUMN) != 0;
  // Items before `top_index` are scrolled out of view. A negative index is raised to 0 first, as
  // the cast would turn it into a huge one.
  for (size_t i = static_cast<size_t>(std::max(0, list.top_index)); i < list.items.size(); ++i) {
    const int offset = static_cast<int>(i) - list.top_index;
    // Columns are filled downwards, then to the right. With 4 rows and top_index 4, item 9 has
    // offset 5 and lands in column 1, row 1.
    const int column = columns ? offset / layout.rows : 0;
    const int row = columns ? offset % layout.rows : offset;
    const int x = edge + column * layout.column_width;
    const int y = edge + row * layout.item_height;
    // Tests where the item starts; one that starts inside and runs over the edge is still drawn
    // and cut by the clip path.
    if (x >= edge + layout.client_width || y >= edge + layout.client_height) {
      if (columns) break;
      continue;
    }
    const ListBoxControl::Item& item = list.items[i];
    if (item.selected) {
      // Drawn before the text so that it lies behind it, and as wide as the column rather than the
      // words.
      svg.Rect(x, y, layout.column_width, layout.item_height, kSelection, " class=\"selected\"");
    }
    svg.Text(x + kListTextIndentPx, y + kBaselinePx, item.text,
             item.selected ? kSelectionText : kText, " class=\"item\"");
  }
  svg.Raw("</g>\n");
  if (layout.horizontal_scroll) {
    // The bar under the client area: two arrow buttons and the thumb on a light track.
    const int top = edge + layout.client_height;
    const int width = layout.client_width;
    svg.Rect(edge, top, width, kScrollBarPx, "#eae8e3", " class=\"scrollbar\"");
    ArrowButton(svg, edge, top, kScrollBarPx, kScrollBarPx, 'l');
    ArrowButton(svg, edge + width - kScrollBarPx, top, kScrollBarPx, kScrollBarPx, 'r');
    const int track = std::max(0, width - 2 * kScrollBarPx);
    // Counts whole columns in view, but at least one when a column is wider than the client area.
    const int visible = std::max(1, layout.client_width / layout.column_width);
    const int first = list.top_index / layout.rows;
    // The thumb takes the share of the track that the visible columns have of all: track 100, 2 of
    // 5 columns, gives 40. Multiplying first matters, as 2 / 5 is 0 in integers. The minimum of 8
    // keeps it visible in long lists.
    const int thumb = std::max(8, track * std::min(visible, layout.columns) / layout.columns);
    // The number of columns that can be scrolled past; at least 1, because the next line divides
    // by it.
    const int range = std::max(1, layout.columns - visible);
    // With track 100, thumb 40 and range 3, first column 1 gives 20 and column 3 gives 60, where
    // the thumb touches the right arrow. The min stops it there for a larger `first`.
    const int at = (track - thumb) * std::min(first, range) / range;
    svg.Raw("<g transform=\"translate(" + Number(edge + kScrollBarPx + at) + "," + Number(top) +
            ")\">\n");
    svg.Rect(0, 0, thumb, kScrollBarPx, kFace);
    svg.RaisedEdge(thumb, kScrollBarPx);
    svg.Raw("</g>\n");
  }
}

void DrawControl(SvgWriter& svg, const PlatformWindow& control) {
  // Controls store dialog units; the drawing functions take pixels and paint from (0, 0), relying
  // on the translate below for their place.
  const int x = DialogUnitsToPixelsX(control.x), y = DialogUnitsToPixelsY(control.y);
  const int w = DialogUnitsToPixelsX(control.cx), h = DialogUnitsToPixelsY(control.cy);
  svg.Raw("<g class=\"" + Escape(control.window_class) + "\" data-id=\"" + Number(control.id) +
          "\" transform=\"translate(" + Number(x) + "," + Number(y) + ")\">\n");
  if (auto* button = dynamic_cast<const ButtonControl*>(&control)) {
    // Group boxes, check marks and push buttons share one class, so the style type decides; what
    // is neither of the first two is drawn as a push button.
    if (button->Type() == BS_GROUPBOX) {
      DrawGroupBox(svg, *button, w, h);
    } else if (button->HasCheck()) {
      DrawCheckButton(svg, *button, h);
    } else {
      DrawPushButton(svg, *button, w, h);
    }
  } else if (auto* combo = dynamic_cast<const ComboBoxControl*>(&control)) {
    DrawComboBox(svg, *combo, w);
  } else if (auto* list = dynamic_cast<const ListBoxControl*>(&control)) {
    DrawListBox(svg, *list, w, h);
  } else {
    // Also takes windows of classes not matched above, showing just their text.
    DrawStatic(svg, control, w);
  }
  svg.Raw("</g>\n");
}

}  // namespace

std::string RenderDialogSvg(HWND dialog) {
  // Held until the string is complete, so another thread cannot change or destroy controls through
  // the manager while they are being read. A handle that is not live gives an empty string.
  ManagerCall call;
  PlatformWindow* window = LiveWindow(dialog);
  if (!window) return "";
  const int width = DialogUnitsToPixelsX(window->cx);
  const int height = DialogUnitsToPixelsY(window->cy);
  SvgWriter svg;
  // The viewBox equals the size in pixels, so one SVG unit is one pixel and the half-pixel edges
  // stay sharp. Font names are in single quotes because the attribute itself is in double quotes.
  svg.Raw("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(width) + "\" height=\"" +
          Number(height) + "\" viewBox=\"0 0 " + Number(width) + " " + Number(height) +
          "\" font-family=\"'MS Shell Dlg', Tahoma, 'DejaVu Sans Condensed', 'Liberation Sans', "
          "Arial, sans-serif\" "
          "font-size=\"11\">\n");
  svg.Rect(0, 0, width, height, kFace);
  // Children are drawn from the bottom of the z-order up; the first control is on top.
  for (auto it = window->children.rbegin(); it != window->children.rend(); ++it) {
    // Hidden controls are left out entirely, while disabled ones are still drawn.
    if ((*it)->style & WS_VISIBLE) DrawControl(svg, **it);
  }
  svg.Raw("</svg>\n");
  return svg.Str();
}
