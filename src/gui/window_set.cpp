#include "gui/window_set.h"

#include "gui/about_dialog.h"
#include "gui/boot_tcp_window.h"
#include "gui/knx_access_window.h"
#include "gui/modbus_tcp_master_set_access_window.h"
#include "gui/new_project_dialog.h"
#include "gui/open_conf_dialog.h"
#include "gui/par_gen_window.h"
#include "gui/set_access_window.h"
#include "gui/soft_options_dialog.h"
#include "gui/update_device.h"

namespace orv::gui {

// How a window plugs in (one block per window, in the start-up order below):
//   1. create it with the context and the main window as parent:
//        set->FParGen = new TFParGen(ctx, &main);
//   2. if it takes texts from the table, add it to Change_Language (the order of these calls is
//      the order in which Change_Language runs Set_Lang):
//        main.add_language_window(set->FParGen);
//   3. connect the step button that opens it (the main window answers text 18 itself while no
//      configuration is active, and calls the hook only when one is):
//        main.set_step_window(main.Btn_Prm_Gen, [w = set->FParGen] { w->exec(); });
//      "Update Device" runs Update_Device, whose body is set with
//        main.set_update_device([&ctx, w = set->FBootTCP] { /* compile, then */ w->exec(); });
std::unique_ptr<WindowSet> create_windows(AppContext& ctx, const WindowSetOptions& options) {
  auto set = std::make_unique<WindowSet>();

  // 1. The main window: the start-up of the whole program.
  set->FOrvendaleFirmWare = std::make_unique<TFOrvendaleFirmWare>(ctx, options.update_timer);
  TFOrvendaleFirmWare& main = *set->FOrvendaleFirmWare;

  // 2. Update Device: Update_Device compiles the device image into the configuration's bin
  //    folder, then shows the window.
  set->FBootTCP = new TFBootTCP(ctx, &main);
  main.add_language_window(set->FBootTCP);
  main.set_update_device([step = std::make_shared<UpdateDeviceStep>(ctx, &main, set->FBootTCP)] {
    step->Update_Device();
  });

  // 3. Create New Configuration.
  set->FNew_Project = new TFNew_Project(ctx, &main);
  main.add_language_window(set->FNew_Project);

  // 4. Open Configuration.
  set->FOpenConf = new TFOpenConf(ctx, &main);
  main.add_language_window(set->FOpenConf);

  // 5. About (fixed English texts: not in Change_Language).
  set->FAbout = new TFAbout(ctx, &main);

  // 6. Software Options.
  set->FSoftOptions = new TFSoftOptions(ctx, main);
  main.add_language_window(set->FSoftOptions);

  main.set_shell_windows(set->FNew_Project, set->FOpenConf, set->FAbout, set->FSoftOptions);

  // 7. Set Communication, every product type.
  set->FParGen = new TFParGen(ctx, &main);
  main.add_language_window(set->FParGen);
  main.set_step_window(main.Btn_Prm_Gen, [w = set->FParGen] { w->exec(); });
  // 8. KNX Access, every product type.
  set->FKNXAccess = new TFKNXAccess(ctx, &main);
  main.add_language_window(set->FKNXAccess);
  main.set_step_window(main.Btn_KNX_Access, [w = set->FKNXAccess] { w->exec(); });

  // 9. Modbus RTU master access: its "Set Access" button in product types 1 and 1001.
  set->FSetAccess = new TFSetAccess(ctx, &main);
  main.add_language_window(set->FSetAccess);
  // 10. Modbus TCP master access: its "Set Access" button in product types 3 and 1003.
  set->FModbus_TCP_Master_Set_Access = new TFModbus_TCP_Master_Set_Access(ctx, &main);
  main.add_language_window(set->FModbus_TCP_Master_Set_Access);
  if (const auto master = modbus_master_of(ctx.product_type)) {
    QDialog* w = *master == ModbusMaster::Rtu
                     ? static_cast<QDialog*>(set->FSetAccess)
                     : static_cast<QDialog*>(set->FModbus_TCP_Master_Set_Access);
    main.set_step_window(main.Btn_ModM_SetAccess, [w] { w->exec(); });
  }
  // The windows of product types 5 to 25 are not built by this code base.

  return set;
}

}  // namespace orv::gui
