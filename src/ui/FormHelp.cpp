#include "ui/FormHelp.h"

#include "app/GameOperations.h"
#include "gamestate/GameSettingsFile.h"

#include "io/Errors.h"
#include "ui/Guard.h"
#include "ui/Latin1.h"
#include "ui/Pictures.h"
#include "ui/UpDown.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QValidator>
#include <QVBoxLayout>

namespace circuiteer::ui {

namespace {

const char* const kLevels[] = {"Rookie", "Amateur", "Semi-Pro", "Pro", "Ace"};

// Typing is limited to two characters; the up-down control may still set 100.
class TwoCharacters : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        return input.size() <= 2 ? Acceptable : Invalid;
    }
};

QString ImageName(int level, int aid) {
    return QStringLiteral("Image%1_%2").arg(level).arg(aid);
}

} // namespace

TAidImage::TAidImage(const QString& name, QWidget* parent) : QLabel(parent) {
    setObjectName(name);
    setFixedSize(16, 16);
    setCursor(Qt::PointingHandCursor);
}

void TAidImage::ShowImage(int index, const QIcon& icon) {
    imageIndex_ = index;
    setPixmap(icon.pixmap(QSize(16, 16), devicePixelRatioF()));
}

void TAidImage::mousePressEvent(QMouseEvent* event) {
    event->accept();
    emit clicked();
}

TFormHelp::TFormHelp(app::AppState& state, model::Messages& messages, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowSystemMenuHint | Qt::WindowContextHelpButtonHint |
                          Qt::WindowCloseButtonHint),
      state_(state), settings_(state.GameSettings), messages_(messages) {
    setObjectName(QStringLiteral("TFormHelp"));
    setWindowTitle(QStringLiteral("Game Settings"));
    for (int aid = 1; aid <= model::kAids; ++aid) {
        imageList_[static_cast<std::size_t>(2 * aid - 1)] = AidIcon(aid, true);
        imageList_[static_cast<std::size_t>(2 * aid)] = AidIcon(aid, false);
    }

    // Driver aids: one row per level, one column per aid.
    auto* aids = new QGroupBox(QStringLiteral(" Driver Aids "), this);
    aids->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(aids);
    grid->setHorizontalSpacing(6);
    for (int level = 1; level <= model::kAidLevels; ++level) {
        auto* label = new QLabel(QLatin1String(kLevels[level - 1]), aids);
        label->setObjectName(QStringLiteral("Label%1").arg(level));
        grid->addWidget(label, level - 1, 0);
        for (int aid = 1; aid <= model::kAids; ++aid) {
            auto* image = new TAidImage(ImageName(level, aid), aids);
            connect(image, &TAidImage::clicked, this, &TFormHelp::ImageClick);
            grid->addWidget(image, level - 1, aid);
        }
    }
    grid->setColumnStretch(0, 1);

    auto* misc = new QGroupBox(QStringLiteral(" Miscellaneous "), this);
    misc->setObjectName(QStringLiteral("GroupBox2"));
    auto* form = new QGridLayout(misc);
    const auto bar = [misc](const char* name, int maximum, int step) {
        auto* b = new QScrollBar(Qt::Horizontal, misc);
        b->setObjectName(QLatin1String(name));
        b->setRange(1, maximum);
        b->setPageStep(step);
        b->setValue(1);
        b->setMinimumWidth(150);
        return b;
    };
    const auto valueLabel = [misc](const char* name, const char* text) {
        auto* l = new QLabel(QLatin1String(text), misc);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(40);
        return l;
    };
    scrollQrl_ = bar("ScrollBarQRL", 100, 5);
    labelQrl_ = valueLabel("LabelQRL", "0%");
    longQr_ = new QCheckBox(QStringLiteral("Experimental long QR (max 255%)"), misc);
    longQr_->setObjectName(QStringLiteral("CheckBox1"));
    scrollMt_ = bar("ScrollBarMT", 20, 2);
    labelMt_ = valueLabel("LabelMT", "0");
    form->addWidget(new QLabel(QStringLiteral("Quick Race Length"), misc), 0, 0);
    form->addWidget(scrollQrl_, 0, 1, 1, 4);
    form->addWidget(labelQrl_, 0, 5);
    form->addWidget(longQr_, 1, 1, 1, 5);
    form->addWidget(new QLabel(QStringLiteral("Multiplayer Turns"), misc), 2, 0);
    form->addWidget(scrollMt_, 2, 1, 1, 4);
    form->addWidget(labelMt_, 2, 5);

    const auto fuelEdit = [misc](const char* name) {
        auto* e = new QLineEdit(QStringLiteral("0"), misc);
        e->setObjectName(QLatin1String(name));
        e->setValidator(new TwoCharacters(e));
        e->setAlignment(Qt::AlignRight);
        e->setFixedWidth(40);
        return e;
    };
    fuelPrac_ = fuelEdit("EditFuelPrac");
    fuelQual_ = fuelEdit("EditFuelQual");
    auto* upPrac = new TUpDown(fuelPrac_, 0, 100, misc);
    upPrac->setObjectName(QStringLiteral("UpDown1"));
    auto* upQual = new TUpDown(fuelQual_, 0, 100, misc);
    upQual->setObjectName(QStringLiteral("UpDown2"));
    auto* fuelRow = new QHBoxLayout;
    fuelRow->addWidget(new QLabel(QStringLiteral("Prac."), misc));
    fuelRow->addWidget(fuelPrac_);
    fuelRow->addWidget(upPrac);
    fuelRow->addSpacing(12);
    fuelRow->addWidget(new QLabel(QStringLiteral("Qual."), misc));
    fuelRow->addWidget(fuelQual_);
    fuelRow->addWidget(upQual);
    fuelRow->addStretch(1);
    form->addWidget(new QLabel(QStringLiteral("Initial Fuel Load"), misc), 3, 0);
    form->addLayout(fuelRow, 3, 1, 1, 5);

    trackRecords_ = new QCheckBox(QStringLiteral("Always save track records"), misc);
    trackRecords_->setObjectName(QStringLiteral("CheckBoxTrackRecords"));
    fuelLoad_ = new QCheckBox(QStringLiteral("Show CCs fuel load"), misc);
    fuelLoad_->setObjectName(QStringLiteral("CheckBoxFuelLoad"));
    form->addWidget(trackRecords_, 4, 0, 1, 6);
    form->addWidget(fuelLoad_, 5, 0, 1, 6);

    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setPlainText(QStringLiteral("Long Quick \nRace is \nexperimental. \n\nToo high \nvalues will \n"
                                      "result in \nraces that are \nfinished the first \n"
                                      "time the s/f line \nis crossed"));
    memo->setReadOnly(true);
    memo->setEnabled(false);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setFixedWidth(130);
    memo->viewport()->setAutoFillBackground(false);
    memo->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));

    const auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QLatin1String(caption), this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* import = button("ButtonImport", "Import");
    QPushButton* exportButton = button("ButtonExport", "Export");
    QPushButton* defaults = button("ButtonDefaults", "GP2 Defaults");
    QPushButton* ok = button("ButtonOK", "OK");
    QPushButton* cancel = button("ButtonCancel", "Cancel");
    // OK and Cancel both just close: every change is already stored.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::accept);
    connect(import, &QPushButton::clicked, this, &TFormHelp::ButtonImportClick);
    connect(exportButton, &QPushButton::clicked, this, &TFormHelp::ButtonExportClick);
    connect(defaults, &QPushButton::clicked, this, &TFormHelp::ButtonDefaultsClick);

    connect(scrollQrl_, &QScrollBar::valueChanged, this, &TFormHelp::ScrollBarQRLChange);
    connect(scrollMt_, &QScrollBar::valueChanged, this, &TFormHelp::ScrollBarMTChange);
    connect(longQr_, &QCheckBox::toggled, this, &TFormHelp::CheckBox1Click);
    connect(fuelLoad_, &QCheckBox::toggled, this, &TFormHelp::CheckBoxFuelLoadClick);
    connect(trackRecords_, &QCheckBox::toggled, this, &TFormHelp::CheckBoxTrackRecordsClick);
    connect(fuelPrac_, &QLineEdit::textChanged, this, &TFormHelp::EditFuelPracChange);
    connect(fuelQual_, &QLineEdit::textChanged, this, &TFormHelp::EditFuelQualChange);

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(aids);
    left->addWidget(misc);
    top->addLayout(left, 1);
    top->addWidget(memo);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(import);
    buttons->addWidget(exportButton);
    buttons->addWidget(defaults);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    for (int level = 1; level <= model::kAidLevels; ++level) {
        for (int aid = 1; aid <= model::kAids; ++aid) {
            ShowAid(level, aid);
        }
    }
    setFixedSize(sizeHint());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void TFormHelp::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Guarded(messages_, [this] { ShowGameSettings(); }); // FormShow
}

void TFormHelp::ShowAid(int level, int aid) {
    const bool on = settings_.AidFlags[static_cast<std::size_t>(level - 1)][static_cast<std::size_t>(aid - 1)];
    const int index = on ? 2 * aid - 1 : 2 * aid;
    findChild<TAidImage*>(ImageName(level, aid))->ShowImage(index, imageList_[static_cast<std::size_t>(index)]);
}

void TFormHelp::ShowGameSettings() {
    for (int level = 1; level <= model::kAidLevels; ++level) {
        for (int aid = 1; aid <= model::kAids; ++aid) {
            ShowAid(level, aid);
        }
    }
    // Patch bytes that match neither state leave their box as it is.
    if (settings_.FuelLoadPatch == 0xEB) {
        fuelLoad_->setChecked(true);
    } else if (settings_.FuelLoadPatch == 0x74) {
        fuelLoad_->setChecked(false);
    }
    if (settings_.RecordsPatchA[0] == 0x90) {
        trackRecords_->setChecked(true);
    } else if (settings_.RecordsPatchA[0] == 0x72) {
        trackRecords_->setChecked(false);
    }
    fuelPrac_->setText(QString::number(settings_.FuelPrac));
    fuelQual_->setText(QString::number(settings_.FuelQual));
    labelQrl_->setText(QString::number(settings_.QuickRaceLength) + QLatin1Char('%'));
    labelMt_->setText(QString::number(settings_.MultiplayerTurns));
    // A bar whose range cannot hold the stored value moves to the nearest end; only when it
    // moves does that end become the setting.
    scrollMt_->setValue(settings_.MultiplayerTurns);
    scrollQrl_->setValue(settings_.QuickRaceLength);
}

void TFormHelp::ImageClick() {
    auto* image = qobject_cast<TAidImage*>(sender());
    for (int level = 1; level <= model::kAidLevels; ++level) {
        for (int aid = 1; aid <= model::kAids; ++aid) {
            if (image != nullptr && image->objectName() == ImageName(level, aid)) {
                auto& flag = settings_.AidFlags[static_cast<std::size_t>(level - 1)][static_cast<std::size_t>(aid - 1)];
                flag = !flag;
                ShowAid(level, aid);
            }
        }
    }
}

void TFormHelp::ScrollBarQRLChange(int position) {
    settings_.QuickRaceLength = static_cast<std::uint8_t>(position);
    labelQrl_->setText(QString::number(position) + QLatin1Char('%'));
}

void TFormHelp::ScrollBarMTChange(int position) {
    settings_.MultiplayerTurns = static_cast<std::uint8_t>(position);
    labelMt_->setText(QString::number(position));
}

void TFormHelp::CheckBox1Click(bool checked) {
    scrollQrl_->setRange(8, checked ? 255 : 100);
}

void TFormHelp::CheckBoxFuelLoadClick(bool checked) {
    settings_.FuelLoadPatch = checked ? 0xEB : 0x74;
}

void TFormHelp::CheckBoxTrackRecordsClick(bool checked) {
    if (checked) {
        settings_.RecordsPatchA = {0x90, 0x90};
        settings_.RecordsPatchB = {0x90, 0x90};
    } else {
        settings_.RecordsPatchA = {0x72, 0x38};
        settings_.RecordsPatchB = {0x72, 0x5C};
    }
}

void TFormHelp::StoreFuel(std::uint8_t& fuel, const QString& text) {
    Guarded(messages_, [&] { fuel = static_cast<std::uint8_t>(io::StrToInt(FromQ(text)) & 0xFF); });
}

void TFormHelp::EditFuelPracChange(const QString& text) { StoreFuel(settings_.FuelPrac, text); }

void TFormHelp::EditFuelQualChange(const QString& text) { StoreFuel(settings_.FuelQual, text); }

void TFormHelp::ButtonImportClick() {
    Guarded(messages_, [this] {
        gamestate::ImportGameSettings(state_.GameDir(), settings_);
        ShowGameSettings();
    });
}

void TFormHelp::ButtonExportClick() {
    Guarded(messages_, [this] {
        app::ExportGameSettings(state_.GameDir(), settings_, messages_, [this] { ShowGameSettings(); });
    });
}

void TFormHelp::ButtonDefaultsClick() {
    model::SetGp2Defaults(settings_);
    ShowGameSettings();
}

} // namespace circuiteer::ui
