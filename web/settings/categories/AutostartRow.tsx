// Start at login through the desktop's autostart entry: off until the
// shell answers (and when it cannot), flipped back when it refuses.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";

import * as autostart from "../../shell/autostart";
import { ToggleRow } from "./SettingRows";

export function AutostartRow() {
  const { t } = useTranslation();
  const [on, setOn] = useState(false);

  useEffect(() => {
    let live = true;
    autostart.isEnabled().then(
      (enabled) => {
        if (live) setOn(enabled);
      },
      (error: unknown) => console.warn("[Settings] the autostart state could not be read:", error),
    );
    return () => {
      live = false;
    };
  }, []);

  const change = (next: boolean) => {
    setOn(next);
    (next ? autostart.enable() : autostart.disable()).catch((error: unknown) => {
      console.warn("[Settings] the autostart entry could not be changed:", error);
      setOn(!next);
    });
  };

  return (
    <ToggleRow
      label={t("sidebar.autostart")}
      description={t(on ? "sidebar.autostartOnDesc" : "sidebar.autostartOffDesc")}
      checked={on}
      onChange={change}
    />
  );
}
