// The options dialog: the configuration keys the user edits, the corpus mode of the
// workbench, the dependency display of the typed-input analysis and the user dictionary.
#pragma once
#include <QDialog>
#include <QString>

#include "backend.h"
#include "dialog_units.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSlider;

namespace pramek::gui {

class OptionsDialog : public QDialog {
  Q_OBJECT
 public:
  OptionsDialog(const Settings& settings, bool corpusIsTagged, bool showDependency,
                const QString& userDictionaryPath, QWidget* parent = nullptr);

  // After "확인": the values to store; unchanged input values after "취소".
  const Settings& settings() const { return settings_; }
  bool memoryChanged() const { return memoryChanged_; }
  bool corpusIsTagged() const { return corpusIsTagged_; }
  bool showDependency() const { return showDependency_; }
  bool showUserDictionary() const { return showUserDictionary_; }
  // Why the last "확인" did not close the dialog ("" when it did).
  const QString& lastError() const { return lastError_; }
  // The user dictionary text as read when the dialog was made.
  const QString& userDictionaryText() const { return userDictionaryText_; }

  QAbstractButton* control(int id) const;

 public slots:
  void accept() override;

 private:
  void place(QWidget* w, int id, int x, int y, int width, int height);
  QRadioButton* radio(int id, const char* label, int x, int y, int width, int height);
  void label(const char* text, int x, int y, int width, int height);
  void group(const char* title, int x, int y, int width, int height);
  void setOutputEnabled(bool hanjaOff);
  void setSyllableEditsEnabled(bool enabled);
  void sizeClientArea();
  bool checked(int id) const;

  DialogUnits units_;
  Settings settings_;
  Settings initial_;
  bool corpusIsTaggedIn_ = false;
  bool corpusIsTagged_ = false;
  bool showDependency_ = false;
  bool showUserDictionary_ = false;
  bool memoryChanged_ = false;
  unsigned initialMemory_ = 0;
  int syllableCount_ = 0;
  int minimumFrequency_ = 0;
  QString userDictionaryPath_;
  QString userDictionaryText_;
  QString lastError_;

  QSlider* memorySlider_ = nullptr;   // 1054
  QLineEdit* memoryText_ = nullptr;   // 1004
  QCheckBox* userDictionaryBox_ = nullptr;  // 1013
  QLineEdit* syllableEdit_ = nullptr;   // 1006
  QLineEdit* frequencyEdit_ = nullptr;  // 1007
  QPlainTextEdit* userDictionaryEdit_ = nullptr;  // 1000
  QCheckBox* levelBoxes_[8] = {};     // 1062 "8급" ... 1069 "1급"
};

}  // namespace pramek::gui
