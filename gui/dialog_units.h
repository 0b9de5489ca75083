// Dialog-template units mapped to pixels by a font's metrics, as dialog templates are laid
// out: a horizontal unit is a quarter of the font's average character width, a vertical
// unit an eighth of its height.
#pragma once
#include <QFont>
#include <QRect>

namespace pramek::gui {

class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  int x(int units) const;
  int y(int units) const;
  QRect rect(int x, int y, int width, int height) const;
  double baseX() const { return baseX_; }
  double baseY() const { return baseY_; }

 private:
  int baseX_ = 0;  // average character width in pixels
  int baseY_ = 0;  // character height in pixels
};

// The Korean-capable font of the windows: the template's face when the system has it,
// otherwise a CJK face that covers Hangul.
QFont koreanFont(int pointSize);

}  // namespace pramek::gui
