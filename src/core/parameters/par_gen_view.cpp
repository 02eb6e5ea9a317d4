/*
 * Builds the Set Communication window's group boxes and rows from stored general parameter values.
 * par_gen_view opens the KNX box, then switches on the base type, so a twin shows the same boxes
 * as its base. ViewBuilder appends boxes and rows in call order, and each row goes into the box
 * opened last, so a box call must come before its rows. Labels and titles are looked up in the
 * text table with surrounding blanks trimmed. Any type other than 1 to 4 and their twins gets only
 * the KNX box.
 */
#include "core/parameters/par_gen_view.h"

#include <string_view>

#include "core/formats/formats.h"
#include "core/product/product.h"

namespace orv {
namespace {

// Text 1883: the word the windows show for a function that is off.
constexpr int kOffText = 1883;

class ViewBuilder {
 public:
  ViewBuilder(const ParGenValues& values, const TextTable& texts)
      : values_(values), texts_(texts) {}

  // Opens a new box that the following row calls fill, keeping the title both as its text number
  // and as trimmed text.
  void box(int title_text) {
    ParGenViewBox b;
    b.title_text = title_text;
    b.title = std::string(trim(texts_.text(title_text)));
    boxes_.push_back(std::move(b));
  }

  // Appends to the box opened last; par_gen_view opens the KNX box before its first row.
  void row(int label_text, std::string value) {
    ParGenViewRow r;
    r.label_text = label_text;
    r.label = std::string(trim(texts_.text(label_text)));
    r.value = std::move(value);
    boxes_.back().rows.push_back(std::move(r));
  }

  // An edit's text as typed.
  void edit(int label_text, std::string_view element) { row(label_text, values_.text(element)); }

  // A list's selected item; an index outside the items shows as the stored number.
  void list(int label_text, std::string_view element) {
    // The element is looked up among the product type's own elements. If it is not found, or the
    // index is outside its items, the stored text is shown instead: a stored "7" for a list of
    // three items shows as "7", while a stored "1" shows the second item.
    const ParGenElement* e = find_par_gen_element(values_.product_type(), element);
    const int index = values_.list_index(element);
    if (e != nullptr && index >= 0 && static_cast<std::size_t>(index) < e->items.size()) {
      row(label_text, std::string(e->items[static_cast<std::size_t>(index)]));
    } else {
      row(label_text, values_.text(element));
    }
  }

  std::string octets(const std::string& prefix, std::string_view name) const {
    std::string out;
    for (int i = 1; i <= 4; ++i) {
      if (i > 1) out += '.';
      out += values_.text(prefix + std::string(name) + std::to_string(i));
    }
    return out;
  }

  // The IP ADDRESS, SUBNET Mask and GATEWAY rows of an interface box.
  void network(const std::string& prefix, int ip_text, int mask_text, int gateway_text) {
    row(ip_text, octets(prefix, "IP"));
    row(mask_text, octets(prefix, "SM"));
    // The gateway octets are shown only when prefix+"EN_GAT" is checked; otherwise the row shows
    // the off word, text 1883.
    row(gateway_text,
        values_.checked(prefix + "EN_GAT") ? octets(prefix, "GAT") : texts_.text(kOffText));
  }

  // A check box with the register edit beside it: the register, or "off".
  void diagnostic(int label_text, std::string_view enable, std::string_view reg) {
    row(label_text, values_.checked(enable) ? values_.text(reg) : texts_.text(kOffText));
  }

  void check(int label_text, std::string_view element) {
    // The Y and N are literal letters, not entries of the text table.
    row(label_text, values_.checked(element) ? "Y" : "N");
  }

  // Moves the boxes out, so this is called once, after the last row.
  std::vector<ParGenViewBox> take() { return std::move(boxes_); }

 private:
  const ParGenValues& values_;
  const TextTable& texts_;
  std::vector<ParGenViewBox> boxes_;
};

}  // namespace

std::vector<ParGenViewBox> par_gen_view(const ParGenValues& values, const TextTable& texts) {
  ViewBuilder v(values, texts);
  const ProductType type = values.product_type();
  v.box(94);  // " KNX "
  v.list(95, "KNX_TYPE");
  v.edit(96, "KNX_ID_DEV");
  // Types 1, 2 and 4 show their Ethernet interface through the Modbus_TCP_Slave_ keys; type 3 uses
  // the Modbus_TCP_Master_ keys instead.
  const std::string slave = "Modbus_TCP_Slave_";
  // base_type maps a twin such as 1001 to 1 and 1003 to 3, so twins take the same branch as their
  // base.
  switch (base_type(type)) {
    case 1:
      v.box(97);  // " Modbus Master "
      v.list(98, "ModbusM_SERIAL");
      v.list(99, "ModbusM_BAUDRATE");
      v.list(100, "ModbusM_PARITY");
      v.list(1801, "ModbusM_DATABITS");
      v.list(101, "ModbusM_STOPBITS");
      v.edit(102, "ModbusM_TIMEOUT");
      v.edit(103, "ModbusM_CYCLIC");
      v.list(995, "ModbusM_Type");
      v.box(116);  // " Ethernet "
      v.network(slave, 117, 118, 119);
      break;
    case 2:
      v.box(104);  // " Modbus Slave "
      v.list(105, "MODBUS_SLAVE_SERIAL");
      v.list(106, "MODBUS_SLAVE_BAUDRATE");
      v.list(107, "MODBUS_SLAVE_PARITY");
      v.list(340, "MODBUS_SLAVE_STOPBITS");
      v.edit(108, "MODBUS_SLAVE_IDDEVICE");
      v.diagnostic(981, "MODBUS_SLAVE_EN_DIAGNOSTIC", "MODBUS_SLAVE_DIAGNOSTIC_REG");
      v.box(116);
      v.network(slave, 117, 118, 119);
      break;
    case 3:
      v.box(109);  // " Modbus TCP Master "
      v.network("Modbus_TCP_Master_", 110, 111, 112);
      v.edit(113, "Modbus_TCP_Master_TimeOut");
      v.edit(114, "Modbus_TCP_Master_Cyclic");
      break;
    case 4:
      v.box(115);  // " Modbus TCP Slave "
      v.network(slave, 117, 118, 119);
      v.edit(120, "Modbus_TCP_Slave_Port");
      v.diagnostic(983, "Modbus_TCP_Slave_EN_DIAGNOSTIC", "Modbus_TCP_Slave_DIAGNOSTIC_REG");
      v.check(1805, "Modbus_TCP_Slave_Read_Input_Register");
      break;
    // Every other type keeps only the KNX box opened above.
    default:
      break;
  }
  return v.take();
}

}  // namespace orv
