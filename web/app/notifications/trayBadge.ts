// The unread dot on the tray icon. The page only ever sets it: the shell
// clears it when the main window gains focus.
import { invoke } from "../../shell/core";

export async function setTrayBadge(on: boolean): Promise<void> {
  try {
    await invoke("set_tray_badge", { on });
  } catch (error) {
    console.warn("[Notify] tray badge failed:", error);
  }
}
