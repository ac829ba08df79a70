// The device's language at the server follows the interface language.
import { i18n } from "../../appearance/i18n";
import { currentLanguage } from "../../appearance/language";
import { getDeviceId } from "../../server/tokens";
import type { AppContext } from "../appContext";

/** Answers the stop. */
export function followLanguageForDevice(app: AppContext): () => void {
  let last = currentLanguage();
  const changed = (language: string) => {
    if (language === last) return;
    last = language;
    const deviceId = getDeviceId();
    if (deviceId === null || !app.services.realtime.isConnected) return;
    app.services.realtime.rpc("updateDevice", { device_id: deviceId, locale: language }).catch(() => {});
  };
  i18n.on("languageChanged", changed);
  return () => i18n.off("languageChanged", changed);
}
