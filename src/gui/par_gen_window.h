// The Set Communication window: the general parameters of the active configuration, one group box
// per side of the gateway. The product type decides which boxes are stacked (KNX first, then the
// protocol box, then the gateway's own Ethernet interface). It reads ParGen.xml at every showing,
// checks the entries on OK with the core's rules and rewrites the whole document.
#pragma once

#include <QDialog>
#include <array>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/parameters/par_gen_document.h"
#include "gui/app_context.h"
#include "gui/language_aware.h"
#include "gui/services.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orv::gui {

class OctetKeys;
class Prompter;

// Whether a general parameters document has an element of that name in any product type's
// groups: the window binds its controls only to such names.
bool is_par_gen_element_name(std::string_view name);

class TFParGen : public QDialog, public LanguageAware {
  Q_OBJECT

 public:
  // Runs FormCreate.
  explicit TFParGen(AppContext& ctx, QWidget* parent = nullptr);

  // ---- the routines of the window -----------------------------------------------------------
  // Header, the boxes of the product type, every box expanded, layout, Set_Lang.
  void FormCreate();
  // Keeps the title bar on the screen.
  void FormActivate();
  // Fills the controls from ParGen.xml (the defaults when it is missing or cannot be parsed),
  // lays the boxes out and clears Is_Change.
  void FormShow();
  // Marks every box expanded.
  void Collapse_Expand_Creation();
  // Stacks the boxes of the product type and sizes the window.
  void Move_GroupBoxs();
  void Set_Lang() override;
  // The first broken rule is shown in an error box; true when every entry is valid.
  bool Controllo_Dati();

  void Btn_OKClick();
  void Btn_CancelClick();
  // `sender` is one of the boxes' collapse (expand) buttons.
  void Btn_GB_Collapse(QPushButton* sender);
  void Btn_GB_Expande(QPushButton* sender);
  void On_Change();
  void On_Click();

  // The controls' entries in document form (one text per element of the product type).
  ParGenValues values() const;
  // Puts the values into the controls (their change events set Is_Change).
  void fill(const ParGenValues& values);

  // ---- fields ---------------------------------------------------------------------------------
  // Expanded flags of the boxes: true = expanded. Kept from one showing to the next.
  bool GB_KNX_Visible = true;
  bool GB_Modbus_TCP_Slave_Visible = true;
  bool GB_Modbus_TCP_Master_Visible = true;
  bool GB_Modbus_Slave_Visible = true;
  bool GB_Modbus_Master_Visible = true;
  // The user changed an entry since the window was last filled.
  bool Is_Change = false;

  // ---- controls (member name == objectName) ---------------------------------------------------
  QWidget* P_Title = nullptr;
  QLabel* L_SW_Code = nullptr;
  QLabel* L_SW_Desc = nullptr;

  QGroupBox* GB_KNX = nullptr;
  QPushButton* Btn_KNX_Collapse = nullptr;
  QPushButton* Btn_KNX_Expande = nullptr;
  QLabel* L_KNX_Type = nullptr;
  QComboBox* CB_KNX_Type = nullptr;
  QLabel* L_KNX_ID_Dev = nullptr;
  QLineEdit* E_ID_DEV_KNX = nullptr;

  // The Modbus TCP Slave box of product type 4; the Ethernet box of the other types.
  QGroupBox* GB_Modbus_TCP_Slave = nullptr;
  QPushButton* Btn_Modbus_TCP_Slave_Collapse = nullptr;
  QPushButton* Btn_Modbus_TCP_Slave_Expande = nullptr;
  QLabel* L_Modbus_TCP_Slave_IP_Add = nullptr;
  QLineEdit* E_IP1_Modbus_TCP_Slave = nullptr;
  QLineEdit* E_IP2_Modbus_TCP_Slave = nullptr;
  QLineEdit* E_IP3_Modbus_TCP_Slave = nullptr;
  QLineEdit* E_IP4_Modbus_TCP_Slave = nullptr;
  QLabel* L_Modbus_TCP_Slave_SM_Add = nullptr;
  QLineEdit* E_SM1_Modbus_TCP_Slave = nullptr;
  QLineEdit* E_SM2_Modbus_TCP_Slave = nullptr;
  QLineEdit* E_SM3_Modbus_TCP_Slave = nullptr;
  QLineEdit* E_SM4_Modbus_TCP_Slave = nullptr;
  QCheckBox* CB_En_GAT_Modbus_TCP_Slave = nullptr;
  QLineEdit* E_GAT1_Modbus_TCP_Slave = nullptr;
  QLineEdit* E_GAT2_Modbus_TCP_Slave = nullptr;
  QLineEdit* E_GAT3_Modbus_TCP_Slave = nullptr;
  QLineEdit* E_GAT4_Modbus_TCP_Slave = nullptr;
  QLabel* L_ModbusTCPSlave_Port = nullptr;
  QLineEdit* E_Port_Modbus_TCP_Slave = nullptr;
  QCheckBox* CB_Modbus_TCP_Slave_Diagnostic = nullptr;
  QLineEdit* E_Modbus_TCP_Slave_Diagnostic = nullptr;
  QCheckBox* CB_ModbusTCPSlave_ReadInput = nullptr;

  QGroupBox* GB_Modbus_Master = nullptr;
  QPushButton* Btn_Modbus_Master_Collapse = nullptr;
  QPushButton* Btn_Modbus_Master_Expande = nullptr;
  QLabel* L_Modbus_Master_Serial = nullptr;
  QComboBox* CB_Serial_Modbus_Master = nullptr;
  QLabel* L_Modbus_Master_Baud = nullptr;
  QComboBox* CB_Baud_Modbus_Master = nullptr;
  QLabel* L_Modbus_Master_Parity = nullptr;
  QComboBox* CB_Par_Modbus_Master = nullptr;
  QLabel* L_Modbus_Master_Data_Bit = nullptr;
  QComboBox* CB_DataBits_Modbus_Master = nullptr;
  QLabel* L_Modbus_Master_Stop_Bit = nullptr;
  QComboBox* CB_StopBits_Modbus_Master = nullptr;
  QLabel* L_Modbus_Master_TimeOut = nullptr;
  QLineEdit* E_TO_Modbus_Master = nullptr;
  QLabel* L_Modbus_Master_Cyclic_Delay = nullptr;
  QLineEdit* E_CD_Modbus_Master = nullptr;
  QLabel* L_Modbus_Master_Type = nullptr;
  QComboBox* CB_Type_Modbus_Master = nullptr;

  QGroupBox* GB_Modbus_Slave = nullptr;
  QPushButton* Btn_Modbus_Slave_Collapse = nullptr;
  QPushButton* Btn_Modbus_Slave_Expande = nullptr;
  QLabel* L_Modbus_Slave_Serial = nullptr;
  QComboBox* CB_Serial_Modbus_Slave = nullptr;
  QLabel* L_Modbus_Slave_Baud = nullptr;
  QComboBox* CB_Baud_Modbus_Slave = nullptr;
  QLabel* L_Modbus_Slave_Parity = nullptr;
  QComboBox* CB_Par_Modbus_Slave = nullptr;
  QLabel* L_Modbus_Slave_Stop_Bit = nullptr;
  QComboBox* CB_StopBits_Modbus_Slave = nullptr;
  QLabel* L_Modbus_Slave_ID_Dev = nullptr;
  QLineEdit* E_ID_Modbus_Slave = nullptr;
  QCheckBox* CB_Modbus_Slave_Diagnostic = nullptr;
  QLineEdit* E_Modbus_Slave_Diagnostic = nullptr;

  QGroupBox* GB_Modbus_TCP_Master = nullptr;
  QPushButton* Btn_Modbus_TCP_Master_Collapse = nullptr;
  QPushButton* Btn_Modbus_TCP_Master_Expande = nullptr;
  QLabel* L_Modbus_TCP_Master_IP_Add = nullptr;
  QLineEdit* E_IP1_Modbus_TCP_Master = nullptr;
  QLineEdit* E_IP2_Modbus_TCP_Master = nullptr;
  QLineEdit* E_IP3_Modbus_TCP_Master = nullptr;
  QLineEdit* E_IP4_Modbus_TCP_Master = nullptr;
  QLabel* L_Modbus_TCP_Master_SM_Add = nullptr;
  QLineEdit* E_SM1_Modbus_TCP_Master = nullptr;
  QLineEdit* E_SM2_Modbus_TCP_Master = nullptr;
  QLineEdit* E_SM3_Modbus_TCP_Master = nullptr;
  QLineEdit* E_SM4_Modbus_TCP_Master = nullptr;
  QCheckBox* CB_En_GAT_Modbus_TCP_Master = nullptr;
  QLineEdit* E_GAT1_Modbus_TCP_Master = nullptr;
  QLineEdit* E_GAT2_Modbus_TCP_Master = nullptr;
  QLineEdit* E_GAT3_Modbus_TCP_Master = nullptr;
  QLineEdit* E_GAT4_Modbus_TCP_Master = nullptr;
  QLabel* L_ModbusTCPMaster_TimeOut = nullptr;
  QLineEdit* E_TO_Modbus_TCP_Master = nullptr;
  QLabel* L_ModbusTCPMaster_CyclicDelay = nullptr;
  QLineEdit* E_CD_Modbus_TCP_Master = nullptr;

  QPushButton* Btn_OK = nullptr;
  QPushButton* Btn_Cancel = nullptr;

  // The boxes of the product type, top to bottom.
  std::vector<QGroupBox*> stacked_boxes() const;
  // The twelve octet edits (IP1..IP4, SM1..SM4, GAT1..GAT4) of the product type's address box;
  // empty when the type shows none.
  const std::vector<QLineEdit*>& address_octets() const { return address_octets_; }

  // Shown, the window tells why its document could not be read once it is on the screen.
  void setVisible(bool visible) override;

  // Element names a control was bound to that no element table holds (a misspelt binding stops a
  // debug build at once); empty in a sound build.
  const std::vector<std::string>& unknown_bindings() const { return unknown_bindings_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // One group box with its collapse and expand buttons, its expanded flag and its rows.
  struct Box {
    QGroupBox* box = nullptr;
    QPushButton* collapse = nullptr;
    QPushButton* expand = nullptr;
    bool* expanded = nullptr;
    // Every row of the box, top to bottom; rows the product type does not show are hidden.
    std::vector<std::vector<QWidget*>> rows;
    // Index of the last row the product type shows: its bottom + 15 is the expanded height.
    int last_row = 0;
  };

  void create_knx_box();
  void create_modbus_tcp_slave_box();
  void create_modbus_master_box();
  void create_modbus_slave_box();
  void create_modbus_tcp_master_box();
  Box& new_box(QGroupBox*& box, const char* name, QPushButton*& collapse, const char* collapse_name,
               QPushButton*& expand, const char* expand_name, bool* expanded);
  QLabel* make_label(QWidget* parent, const QString& name, int x, int y, int w);
  QLineEdit* make_edit(QWidget* parent, const QString& name, int x, int y, int w);
  QComboBox* make_list(QWidget* parent, const char* name, std::string_view element, int x, int y,
                       int w);
  QCheckBox* make_check(QWidget* parent, const QString& name, int x, int y, int w);
  // The controls of the address rows of a box.
  struct AddressControls {
    QLabel** ip_caption;
    QLabel** sm_caption;
    QCheckBox** gateway;
    std::array<QLineEdit**, 12> octets;  // IP1..IP4, SM1..SM4, GAT1..GAT4
  };
  // The first six rows of the Ethernet (Modbus TCP Slave) and the Modbus TCP Master box: the IP
  // address caption and octets, the subnet mask caption and octets, the GATEWAY check box and the
  // gateway octets, bound to their elements. `subject` ("Modbus_TCP_Slave") ends the controls'
  // names ("E_IP1_Modbus_TCP_Slave") and begins the elements' ("Modbus_TCP_Slave_IP1").
  std::vector<std::vector<QWidget*>> make_address_rows(QGroupBox* box, const std::string& subject,
                                                       const AddressControls& out);
  // `control` holds `element` of the document.
  void bind(const std::string& element, QWidget* control);
  void choose_boxes();
  void set_box_rows_visible(const Box& box, bool visible);
  int expanded_height(const Box& box) const;
  Box* box_of_button(QPushButton* button);
  Prompter& prompter() const;

  AppContext& ctx_;
  MessagesOverWindow load_messages_;
  OctetKeys* octet_keys_;
  // What the last showing read: the elements no control of this window holds go back unchanged.
  ParGenValues loaded_;
  // The last showing read ParGen.xml whole (or there was none); else OK asks before replacing it.
  bool read_whole_ = true;
  std::deque<Box> boxes_;    // every box the window builds
  std::vector<Box*> stack_;  // the product type's boxes, top to bottom
  std::vector<std::pair<std::string, QWidget*>> bindings_;  // element -> control
  std::vector<std::string> unknown_bindings_;
  std::vector<QLineEdit*> octet_edits_;     // every octet edit (the dot never enters one)
  std::vector<QLineEdit*> address_octets_;  // the octets whose dot moves the focus
};

}  // namespace orv::gui
