/*
 * Builds the settings dialog from fixed coordinates, loads the given settings into its controls
 * and turns the controls back into settings on confirmation. The constructor creates the controls,
 * then sets their state from settings_, and connects the reactions last. Buttons are named by
 * their numeric id, and control() and checked() look them up by that name, so the ids in the
 * constructor, the enabling helpers and accept() must agree. accept() collects the answers in a
 * local copy, writes the user dictionary, and publishes the copy to the members behind the getters
 * only when that write succeeded.
 */
#include "options_dialog.h"

#include "user_dictionary.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace pramek::gui {

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }
QString crlfToLf(QString s) { return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
// Pairs are reduced to LF first, so that an existing CR LF does not turn into CR CR LF; a text
// with mixed line ends comes out with CR LF throughout.
QString lfToCrlf(QString s) {
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}
}  // namespace

OptionsDialog::OptionsDialog(const Settings& settings, bool corpusIsTagged, bool showDependency,
                             const QString& userDictionaryPath, QWidget* parent)
    : QDialog(parent),
      units_(koreanFont(9)),
      settings_(settings),
      initial_(settings),
      corpusIsTaggedIn_(corpusIsTagged),
      corpusIsTagged_(corpusIsTagged),
      showDependency_(showDependency),
      userDictionaryPath_(userDictionaryPath) {
  setObjectName(QStringLiteral("VekCfgDlg"));
  setWindowTitle(u("설정"));
  setFont(koreanFont(9));

  // Creation: the user dictionary as it stands, created empty when missing.
  QString error;
  if (!readUserDictionary(userDictionaryPath, userDictionaryText_, error)) userDictionaryText_.clear();

  // Frames first, so that the controls placed over them stay on top.
  group("분석 파일", 7, 40, 130, 28);
  group("서술형 명사 용언 분석", 7, 73, 131, 31);
  group("품사 태그 세트", 148, 73, 144, 31);
  group("출력 형식", 7, 107, 286, 50);
  group("동형이의어 분별정보", 7, 160, 285, 45);
  group("한자 변환 옵션", 7, 209, 285, 33);
  group("한자 급수", 7, 250, 285, 31);
  group("복합어 분해", 7, 290, 284, 64);
  group("입력 한자 처리", 7, 359, 142, 29);

  auto* ok = new QPushButton(u("확인"), this);
  place(ok, 1, 245, 10, 50, 24);
  ok->setDefault(true);
  auto* cancel = new QPushButton(u("취소"), this);
  place(cancel, 2, 245, 44, 50, 24);
  connect(ok, &QPushButton::clicked, this, &OptionsDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &OptionsDialog::reject);

  label("학습사전용 메모리 사용량", 29, 10, 99, 8);
  memoryText_ = new QLineEdit(this);
  memoryText_->setReadOnly(true);
  place(memoryText_, 1004, 135, 8, 45, 12);
  memorySlider_ = new QSlider(Qt::Horizontal, this);
  place(memorySlider_, 1054, 7, 21, 230, 15);

  // Radios that share a parent exclude one another by default, and radio() gives each of them the
  // dialog as parent. Every set therefore needs its own QButtonGroup, or checking an output format
  // would uncheck the tag set.
  auto* corpus = new QButtonGroup(this);
  corpus->addButton(radio(1052, "태깅 말뭉치", 17, 52, 57, 12));
  corpus->addButton(radio(1053, "원시 말뭉치", 76, 51, 55, 13));
  auto* hada = new QButtonGroup(this);
  hada->addButton(radio(1038, "어간형", 15, 87, 48, 11));
  hada->addButton(radio(1039, "어근형", 81, 85, 45, 13));
  auto* tagset = new QButtonGroup(this);
  tagset->addButton(radio(1020, "세종", 159, 85, 40, 15));
  tagset->addButton(radio(1021, "ETRI", 213, 83, 45, 16));
  userDictionaryBox_ = new QCheckBox(u("사용자 사전"), this);
  place(userDictionaryBox_, 1013, 157, 46, 75, 18);
  auto* output = new QButtonGroup(this);
  output->addButton(radio(1040, "다온", 17, 119, 100, 15));
  output->addButton(radio(1041, "ETRI", 127, 119, 127, 14));
  output->addButton(radio(1042, "세종말뭉치", 17, 137, 99, 16));
  output->addButton(radio(1043, "의존관계", 127, 137, 125, 16));
  auto* sense = new QButtonGroup(this);
  sense->addButton(radio(1044, "출력 없음", 18, 172, 100, 12));
  sense->addButton(radio(1045, "의미분별(한자 사전뜻풀이 일부)", 127, 170, 145, 14));
  sense->addButton(radio(1046, "의미범주(명사어휘망)", 18, 188, 103, 13));
  // 1047 sits beside the sense radios but belongs to the Hanja group.
  auto* hanja = new QButtonGroup(this);
  hanja->addButton(radio(1047, "한자 변환", 109, 222, 70, 14));
  hanja->addButton(radio(1048, "한자 변환 안함", 18, 222, 75, 16));
  hanja->addButton(radio(1049, "한글(한자) 병기", 194, 218, 85, 20));
  static const char* const kLevels[8] = {"8급", "7급", "6급", "5급", "4급", "3급", "2급", "1급"};
  static const int kLevelX[8] = {13, 48, 83, 118, 153, 188, 223, 257};
  // Box i stands for level 8 - i: box 0 has id 1062, reads "8급" and belongs to hanjaLevels[8],
  // while box 7 has id 1069 and belongs to hanjaLevels[1]. accept() maps them back with the same
  // index.
  for (int i = 0; i < 8; ++i) {
    levelBoxes_[i] = new QCheckBox(u(kLevels[i]), this);
    place(levelBoxes_[i], 1062 + i, kLevelX[i], 264, 28, 10);
  }
  auto* compound = new QButtonGroup(this);
  compound->addButton(radio(1050, "분해안함", 16, 300, 56, 15));
  compound->addButton(radio(1051, "사전기반", 80, 301, 47, 13));
  compound->addButton(radio(1057, "사전기반+알고리즘", 147, 302, 86, 11));
  label("음절수( 3이상적용)", 157, 318, 70, 10);
  syllableEdit_ = new QLineEdit(this);
  syllableEdit_->setValidator(new QIntValidator(0, 9999, syllableEdit_));
  place(syllableEdit_, 1006, 238, 316, 33, 12);
  label("구성명사최소빈도(1~5권장)", 125, 335, 103, 10);
  frequencyEdit_ = new QLineEdit(this);
  frequencyEdit_->setValidator(new QIntValidator(0, 999999, frequencyEdit_));
  place(frequencyEdit_, 1007, 238, 335, 33, 12);
  compound->addButton(radio(1058, "미출력", 159, 363, 33, 8));
  auto* unused = new QButtonGroup(this);
  unused->addButton(radio(1059, "사용함", 203, 363, 35, 8));
  unused->addButton(radio(1060, "사용안함", 245, 363, 49, 8));
  auto* inputHanja = new QButtonGroup(this);
  inputHanja->addButton(radio(1055, "한자 그대로", 16, 372, 56, 8));
  inputHanja->addButton(radio(1056, "한글로 변환", 79, 370, 66, 13));
  label("사용자 사전 내용", 312, 12, 131, 9);
  userDictionaryEdit_ = new QPlainTextEdit(this);
  userDictionaryEdit_->setLineWrapMode(QPlainTextEdit::NoWrap);
  place(userDictionaryEdit_, 1000, 305, 27, 292, 361);

  // Opening.
  sizeClientArea();
  userDictionaryBox_->setChecked(showUserDictionary_);
  for (int id : {1058, 1059, 1060}) control(id)->hide();
  control(settings_.tagStyle == 0 ? 1020 : 1021)->setChecked(true);
  control(settings_.hadaVerb == 0 ? 1038 : 1039)->setChecked(true);
  switch (settings_.fileOutStyle) {
    case 0: control(1040)->setChecked(true); break;
    case 1: control(1041)->setChecked(true); break;
    case 3: control(1042)->setChecked(true); break;
    case 4: control(1043)->setChecked(true); break;
    default: break;  // no radio: "확인" keeps the style
  }
  // The sense ids run in step with the value, so 2 checks 1046. The range test keeps a 3 from
  // reaching 1047, which is a Hanja radio.
  if (settings_.cate >= 0 && settings_.cate <= 2) control(1044 + settings_.cate)->setChecked(true);
  if (settings_.hangulToHanja == 0) control(1048)->setChecked(true);
  if (settings_.hangulToHanja == 1) control(1047)->setChecked(true);
  if (settings_.hangulToHanja == 2) control(1049)->setChecked(true);
  // Needs the Hanja radios set just above, since the enabled state is derived from 1048.
  setOutputEnabled(checked(1048));
  // analyzeMoreNNG is tested first because accept() stores the 1057 choice with separateCompound
  // at 1 as well; the other way round that choice would reopen as 1051.
  if (settings_.analyzeMoreNNG == 1)
    control(1057)->setChecked(true);
  else
    control(settings_.separateCompound == 1 ? 1051 : 1050)->setChecked(true);
  control(corpusIsTagged_ ? 1052 : 1053)->setChecked(true);
  control(settings_.hanjaToHangul == 0 ? 1055 : 1056)->setChecked(true);
  setSyllableEditsEnabled(settings_.analyzeMoreNNG == 1);
  for (int level = 1; level <= 8; ++level)
    levelBoxes_[8 - level]->setChecked(settings_.hanjaLevels[level]);
  syllableCount_ = settings_.analyzeMore;
  minimumFrequency_ = settings_.analyzeMoreMiniFreq;
  initialMemory_ = settings_.memory;
  // A budget above the slider's range widens it, so that the slider can show it and an
  // untouched slider leaves it as it was.
  memorySlider_->setRange(0, static_cast<int>(std::max(2000u, std::min(initialMemory_, 1000000u))));
  memorySlider_->setTickPosition(QSlider::TicksBelow);
  memorySlider_->setTickInterval(100);
  memorySlider_->setPageStep(100);
  // The range has to be set before the value, because a slider clamps its value: 3500 in the
  // default range of 0 to 99 would become 99. The text is filled by hand below, as valueChanged is
  // not connected yet.
  memorySlider_->setValue(static_cast<int>(initialMemory_));
  memoryText_->setText(QString::number(memorySlider_->value()));
  syllableEdit_->setText(QString::number(syllableCount_));
  frequencyEdit_->setText(QString::number(minimumFrequency_));
  userDictionaryEdit_->setPlainText(crlfToLf(userDictionaryText_));

  // Reactions while open.
  connect(memorySlider_, &QSlider::valueChanged, this,
          [this](int v) { memoryText_->setText(QString::number(v)); });
  connect(userDictionaryBox_, &QCheckBox::clicked, this, [this](bool on) {
    showUserDictionary_ = on;
    sizeClientArea();
  });
  for (int id : {1047, 1049})
    connect(control(id), &QAbstractButton::clicked, this, [this] { setOutputEnabled(false); });
  connect(control(1048), &QAbstractButton::clicked, this, [this] { setOutputEnabled(true); });
  for (int id : {1050, 1051})
    connect(control(id), &QAbstractButton::clicked, this, [this] {
      syllableCount_ = 0;
      syllableEdit_->setText(QStringLiteral("0"));
      setSyllableEditsEnabled(false);
    });
  connect(control(1057), &QAbstractButton::clicked, this, [this] {
    setSyllableEditsEnabled(true);
    syllableCount_ = 3;
    syllableEdit_->setText(QStringLiteral("3"));
  });

  // The template's tab order is its control order.
  QWidget* previous = nullptr;
  // findChildren returns the children in creation order, so moving a control's creation in the
  // constructor also moves its place in the tab order. Labels and group boxes take no focus and
  // are passed over.
  for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (w->focusPolicy() == Qt::NoFocus) continue;
    if (previous) setTabOrder(previous, w);
    previous = w;
  }
}

// Gives the widget its id as object name, 1054 becoming "1054", which is what control() searches
// for. The coordinates are dialog units, which units_ converts to pixels for the font the
// constructor gave it.
void OptionsDialog::place(QWidget* w, int id, int x, int y, int width, int height) {
  w->setObjectName(QString::number(id));
  w->setGeometry(units_.rect(x, y, width, height));
}

QRadioButton* OptionsDialog::radio(int id, const char* text, int x, int y, int width, int height) {
  auto* r = new QRadioButton(u(text), this);
  place(r, id, x, y, width, height);
  return r;
}

void OptionsDialog::label(const char* text, int x, int y, int width, int height) {
  auto* l = new QLabel(u(text), this);
  l->setGeometry(units_.rect(x, y, width, height));
}

void OptionsDialog::group(const char* title, int x, int y, int width, int height) {
  auto* g = new QGroupBox(u(title), this);
  g->setGeometry(units_.rect(x, y, width, height));
  g->setFocusPolicy(Qt::NoFocus);
}

// Returns null when no direct child button carries the id; 1054, a slider, gives null too.
// checked() tolerates that, but the other callers here use the result at once, so their ids must
// exist by then.
QAbstractButton* OptionsDialog::control(int id) const {
  return findChild<QAbstractButton*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

bool OptionsDialog::checked(int id) const {
  QAbstractButton* b = control(id);
  return b && b->isChecked();
}

// True enables the output formats (1040 to 1043) and the sense radios (1044 to 1046) and disables
// the level boxes; false does the reverse. The loop relies on these ids being consecutive.
// Disabling does not uncheck, so accept() still reads the choices of a greyed set.
void OptionsDialog::setOutputEnabled(bool hanjaOff) {
  for (int id = 1040; id <= 1046; ++id) control(id)->setEnabled(hanjaOff);
  for (QCheckBox* box : levelBoxes_) box->setEnabled(!hanjaOff);
}

void OptionsDialog::setSyllableEditsEnabled(bool enabled) {
  syllableEdit_->setEnabled(enabled);
  frequencyEdit_->setEnabled(enabled);
}

// Nothing is hidden for the narrow form: the dictionary box starts at unit 305, past the edge at
// 300, and ends at 597, inside the wide form's 604.
void OptionsDialog::sizeClientArea() {
  // The narrow form shows the option groups, the wide one the user dictionary beside them.
  setFixedSize(units_.x(showUserDictionary_ ? 604 : 300), units_.y(395));
}

void OptionsDialog::accept() {
  lastError_.clear();
  // Everything is staged in a copy: the dialog's values reach the caller only once the
  // user dictionary is written.
  Settings s = initial_;
  bool dependency = showDependency_;
  s.tagStyle = checked(1020) ? 0 : 1;
  s.hadaVerb = checked(1038) ? 0 : 1;
  // Pairs of radio id and fileOutStyle. The values skip 2, so they cannot be computed from the id.
  // The dependency display is on for 1043 alone; with no format checked, both the style and the
  // flag keep their earlier values.
  const int styles[4][2] = {{1040, 0}, {1041, 1}, {1042, 3}, {1043, 4}};
  for (const auto& [id, style] : styles)
    if (checked(id)) {
      s.fileOutStyle = style;
      dependency = id == 1043;
      break;
    }
  // The first checked of the three sense radios; with none checked (a value the radios
  // do not show) the value stays.
  for (int cate = 0; cate <= 2; ++cate)
    if (checked(1044 + cate)) {
      s.cate = cate;
      break;
    }
  if (checked(1048)) s.hangulToHanja = 0;
  if (checked(1047))
    s.hangulToHanja = 1;
  else if (checked(1049))
    s.hangulToHanja = 2;
  s.hanjaToHangul = checked(1055) ? 0 : 1;
  if (checked(1057)) {
    s.analyzeMoreNNG = 1;
    s.separateCompound = 1;
    // toInt() gives 0 for an empty box. A count of 2 or less is not taken over: with 3 stored,
    // typing 5 stores 5, while typing 2 leaves 3. The frequency has no such floor and is stored as
    // typed, 0 included.
    syllableCount_ = syllableEdit_->text().toInt();
    minimumFrequency_ = frequencyEdit_->text().toInt();
    if (syllableCount_ > 2 && syllableCount_ != s.analyzeMore) s.analyzeMore = syllableCount_;
    s.analyzeMoreMiniFreq = minimumFrequency_;
  } else if (checked(1051)) {
    s.separateCompound = 1;
    s.analyzeMore = 0;
    s.analyzeMoreNNG = 0;
  } else if (checked(1050)) {
    s.separateCompound = 0;
    s.analyzeMore = 0;
    s.analyzeMoreNNG = 0;
  }
  const bool tagged = checked(1052);
  bool memoryChanged = false;
  // Compared with the value at opening, so moving the slider away and back again counts as no
  // change.
  if (static_cast<unsigned>(memorySlider_->value()) != initialMemory_) {
    s.memory = static_cast<unsigned>(memorySlider_->value());
    memoryChanged = true;
  }
  QString error;
  const QString text = lfToCrlf(userDictionaryEdit_->toPlainText());
  if (!writeUserDictionary(userDictionaryPath_, text, error)) {
    lastError_ = u("사용자 사전을 저장하지 못했습니다: ") + error;
    // Shown without blocking; the dialog stays open for another try.
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), lastError_, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return;
  }
  for (int level = 1; level <= 8; ++level) s.hanjaLevels[level] = levelBoxes_[8 - level]->isChecked();
  settings_ = s;
  showDependency_ = dependency;
  corpusIsTagged_ = tagged;
  memoryChanged_ = memoryChanged;
  QDialog::accept();
}

}  // namespace pramek::gui
