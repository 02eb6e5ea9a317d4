// "Compare with device…": the open configuration against what a gateway holds. The address (four
// octet fields, the last one used, as in Update Device); Compare reads the gateway's configuration
// area on a worker thread, compiles the open configuration and shows the differences in the
// tree of CompareDialog. The Update Device window's "Show differences" runs the same comparison
// for the address on its page.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "core/compare/compare.h"
#include "core/util/result.h"
#include "gui/app_context.h"
#include "gui/language_aware.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace orv::gui {

// Reads a gateway's configuration as a side of a comparison (called on a worker thread).
using GatewayReader =
    std::function<Result<compare::Side>(const std::array<uint8_t, 4>&, ProductType)>;
// The read-back of the update engine (compare::load_gateway).
GatewayReader default_gateway_reader();

// The open configuration (A) against the gateway at `address` (B): the gateway is read on a
// worker thread while the window stays responsive. The failure names the side that could not be
// read.
Result<compare::Comparison> compare_with_gateway(AppContext& ctx,
                                                 const std::array<uint8_t, 4>& address,
                                                 const GatewayReader& reader);

// compare_with_gateway, then the differences in a CompareDialog over `parent` (an error box when
// a side cannot be read).
void show_differences_with_gateway(AppContext& ctx, QWidget* parent,
                                   const std::array<uint8_t, 4>& address,
                                   const GatewayReader& reader);

class TFCompareDevice : public QDialog, public LanguageAware {
  Q_OBJECT
 public:
  explicit TFCompareDevice(AppContext& ctx, QWidget* parent = nullptr);
  void Set_Lang() override;
  // The address fields, then show_differences_with_gateway.
  void Btn_CompareClick();

  // The reader (tests put in their own).
  GatewayReader reader = default_gateway_reader();

  QLabel* L_IP_Address = nullptr;
  QLineEdit* E_IP1 = nullptr;
  QLineEdit* E_IP2 = nullptr;
  QLineEdit* E_IP3 = nullptr;
  QLineEdit* E_IP4 = nullptr;
  QPushButton* Btn_Compare = nullptr;
  QPushButton* Btn_Cancel = nullptr;

 private:
  AppContext& ctx_;
};

}  // namespace orv::gui
