// Chats: the background dialog and the two rows of bubble swatches. A
// swatch takes effect on this machine at once; the server copy is best
// effort, so a refused save keeps the local choice.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";

import { ChatBackgroundDialog } from "../../appearance/ChatBackgroundDialog";
import { applyBubbleColors, MY_BUBBLE_KEY, OTHER_BUBBLE_KEY } from "../../appearance/bubbleColors";
import { DARK_SCHEME_QUERY } from "../../appearance/theme";
import { useApp } from "../../app";
import type { User } from "../../server/records";
import { MY_BUBBLE_SWATCHES, OTHER_BUBBLE_SWATCHES, swatchColor, type Swatch } from "../preferences";
import { ActionRow } from "./SettingRows";

function storedKey(key: string, fallback: string): string {
  try {
    return localStorage.getItem(key) || fallback;
  } catch {
    return fallback;
  }
}

function storeKey(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch (error) {
    console.warn("[Settings] the bubble colour could not be stored:", error);
  }
}

function readTheme(): { attribute: string | null; prefersDark: boolean } {
  return {
    attribute: document.documentElement.getAttribute("data-theme"),
    prefersDark: typeof matchMedia === "function" && matchMedia(DARK_SCHEME_QUERY).matches,
  };
}

/** The theme that shows, redrawn when the root's attribute or the desktop's preference changes. */
function useShownTheme() {
  const [theme, setThemeState] = useState(readTheme);
  useEffect(() => {
    const update = () => setThemeState(readTheme());
    const observer = new MutationObserver(update);
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ["data-theme"] });
    const scheme = typeof matchMedia === "function" ? matchMedia(DARK_SCHEME_QUERY) : null;
    scheme?.addEventListener("change", update);
    return () => {
      observer.disconnect();
      scheme?.removeEventListener("change", update);
    };
  }, []);
  return theme;
}

interface SwatchGridProps {
  swatches: readonly Swatch[];
  chosen: string;
  other: boolean;
  onChoose: (key: string) => void;
}

function SwatchGrid({ swatches, chosen, other, onChoose }: SwatchGridProps) {
  const { t } = useTranslation();
  const theme = useShownTheme();
  return (
    <div className="settings-color-grid">
      {swatches.map((swatch) => {
        const classes = ["settings-color-swatch"];
        if (other) classes.push("other");
        if (swatch.key === chosen) classes.push("active");
        return (
          <button
            key={swatch.key}
            type="button"
            className={classes.join(" ")}
            title={t(swatch.labelKey)}
            aria-label={t(swatch.labelKey)}
            data-key={swatch.key}
            style={{ background: swatchColor(swatch, theme.attribute, theme.prefersDark) }}
            onClick={() => onChoose(swatch.key)}
          />
        );
      })}
    </div>
  );
}

export interface ChatsCategoryProps {
  user: User;
  onUserSettingsChanged: () => void;
}

export function ChatsCategory({ user, onUserSettingsChanged }: ChatsCategoryProps) {
  const { t } = useTranslation();
  const { realtime } = useApp().services;
  const [backgroundOpen, setBackgroundOpen] = useState(false);
  const [mine, setMine] = useState(() => storedKey(MY_BUBBLE_KEY, "blue"));
  const [others, setOthers] = useState(() => storedKey(OTHER_BUBBLE_KEY, "gray"));

  const saveOnServer = (settingKey: "my_bubble_color" | "other_bubble_color", key: string) => {
    realtime.rpc("updateMe", { settings: { [settingKey]: key } }).catch((error: unknown) => {
      console.warn(`[Settings] saving ${settingKey} failed:`, error);
    });
  };

  const chooseMine = (key: string) => {
    storeKey(MY_BUBBLE_KEY, key);
    setMine(key);
    applyBubbleColors(key, others);
    saveOnServer("my_bubble_color", key);
  };

  const chooseOthers = (key: string) => {
    storeKey(OTHER_BUBBLE_KEY, key);
    setOthers(key);
    applyBubbleColors(mine, key);
    saveOnServer("other_bubble_color", key);
  };

  return (
    <div className="settings-section">
      <ActionRow
        label={
          <>
            {t("sidebar.chatBackgroundTheme")}
            <span className="settings-dev-desc">{t("sidebar.chatBackgroundThemeDesc")}</span>
          </>
        }
        onClick={() => setBackgroundOpen(true)}
      />
      <h4 className="settings-subsection-title">{t("sidebar.myBubbleColor")}</h4>
      <SwatchGrid swatches={MY_BUBBLE_SWATCHES} chosen={mine} other={false} onChoose={chooseMine} />
      <h4 className="settings-subsection-title">{t("sidebar.otherBubbleColor")}</h4>
      <SwatchGrid swatches={OTHER_BUBBLE_SWATCHES} chosen={others} other onChoose={chooseOthers} />
      {backgroundOpen && (
        <ChatBackgroundDialog
          currentUser={user}
          onClose={() => setBackgroundOpen(false)}
          onSaved={onUserSettingsChanged}
        />
      )}
    </div>
  );
}
