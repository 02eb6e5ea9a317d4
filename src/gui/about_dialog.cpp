/*
 * Builds the About window at fixed positions and refills it from the application context each time
 * it is shown. The constructor creates the widgets, wires the maker logo, the brand logo and the
 * site link to Image2Click, and calls FormShow once so the window is filled before its first show.
 * showEvent calls FormShow again, so a changed product type or data folder appears on the next
 * show. Image2Click hands the product page address to the URL opener service.
 */
#include "gui/about_dialog.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "core/version/version.h"
#include "gui/look.h"
#include "gui/services.h"
#include "gui/widgets/clickable_label.h"
#include "gui/widgets/default_button.h"

namespace orv::gui {

TFAbout::TFAbout(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  make_fixed_window(this, QStringLiteral("FAbout"));
  setWindowTitle(QStringLiteral("About..."));

  // Every plain label is one text row high (16 pixels); only its position and width differ.
  auto label = [this](const char* name, const QString& text, int x, int y, int w) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, y, w, 16);
    return l;
  };
  Image2 = new ClickableLabel(this);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setGeometry(32, 24, 81, 81);
  Image2->setPixmap(maker_logo(81, 81));
  Image2->setCursor(Qt::PointingHandCursor);
  // Drawn over the same square as Image2: FormShow shows exactly one of the two logos.
  I_Quorvan = new ClickableLabel(this);
  I_Quorvan->setObjectName(QStringLiteral("I_Quorvan"));
  I_Quorvan->setGeometry(32, 24, 81, 81);
  I_Quorvan->setPixmap(brand_logo(81, 81).scaled(81, 81, Qt::KeepAspectRatio));
  I_Quorvan->setAlignment(Qt::AlignCenter);

  Label1 = label("Label1", QStringLiteral("Software Orvendal "), 136, 14, 260);
  QFont bold = window_font();
  bold.setBold(true);
  Label1->setFont(bold);
  Label2 = label("Label2", QString(), 136, 32, 262);
  Label6 = label("Label6", QStringLiteral("Software Code : "), 136, 54, 120);
  Label9 = label("Label9", QString(), 256, 54, 142);
  Label3 = label("Label3", QStringLiteral("Version :"), 136, 71, 120);
  Label10 = label("Label10", QString(), 256, 71, 142);
  Label8 = label("Label8", QStringLiteral("Document Code :"), 136, 88, 120);
  Label12 = label("Label12", QString(), 256, 88, 142);

  Label4 = new ClickableLabel(this);
  Label4->setObjectName(QStringLiteral("Label4"));
  QFont link = window_font();
  link.setUnderline(true);
  Label4->setFont(link);
  // Blue, underlined and with a hand cursor, the label looks like a link; clicking it opens the
  // product page, not the bare host it shows.
  QPalette blue = Label4->palette();
  blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
  Label4->setPalette(blue);
  Label4->setCursor(Qt::PointingHandCursor);
  Label4->setText(QString::fromStdString(maker_site_text(ctx_.maker_url)));
  Label4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label4->setGeometry(116, 120, 180, 16);

  // Which folder holds the configurations and the settings: beside the program, or the user's
  // data folder when the program is installed.
  L_Data_Folder = label("L_Data_Folder", QString(), 12, 146, 382);
  L_Data_Folder->setTextInteractionFlags(Qt::TextSelectableByMouse);

  LbButton1 = make_button(this, "LbButton1", Glyph::Ok);
  LbButton1->setText(QStringLiteral("OK"));
  // Under every line of text, the folder line included.
  LbButton1->setGeometry(306, 172, 88, 30);
  connect(LbButton1, &QPushButton::clicked, this, &QDialog::accept);
  make_default_button(this, LbButton1);

  connect(Image2, &ClickableLabel::clicked, this, &TFAbout::Image2Click);
  connect(I_Quorvan, &ClickableLabel::clicked, this, &TFAbout::Image2Click);
  connect(Label4, &ClickableLabel::clicked, this, &TFAbout::Image2Click);

  FormShow();
}

void TFAbout::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFAbout::FormShow() {
  // Each call first restores the maker's look and then switches to the brand's where needed, so a
  // window reused after the type changes shows the right logo and link.
  I_Quorvan->hide();
  Image2->show();
  Label4->show();
  const ProductInfo& info = product(ctx_.product_type);
  Label2->setText(QString::fromUtf8(info.sw_desc));
  Label9->setText(QString::fromUtf8(info.sw_code));
  Label10->setText(QString::fromUtf8(info.version));
  Label12->setText(QString::fromUtf8(info.manual_code));
  if (is_brand(ctx_.product_type)) {
    I_Quorvan->show();
    Image2->hide();
    Label4->hide();
  }
  // The text whole; a folder too long for the line is shortened in its middle.
  const QString folder = QString::fromStdString(ctx_.folders.data.string());
  const QString text = ctx_.text(1781);
  const QFontMetrics metrics = L_Data_Folder->fontMetrics();
  // The room left for the folder is the label's width minus the width of text 1781; ElideMiddle
  // keeps both ends of the path, and the tooltip keeps it whole.
  const int room = L_Data_Folder->width() - metrics.horizontalAdvance(text);
  L_Data_Folder->setText(text + metrics.elidedText(folder, Qt::ElideMiddle, room));
  L_Data_Folder->setToolTip(folder);
  setFixedSize(406, 212);
}

void TFAbout::Image2Click() {
  const std::string url = maker_page_url(ctx_.maker_url, ctx_.product_type);
  // An empty address (a type without a product page) or no opener installed means the click does
  // nothing.
  if (!url.empty() && ctx_.services.opener != nullptr) {
    ctx_.services.opener->open(QString::fromStdString(url));
  }
}

}  // namespace orv::gui
