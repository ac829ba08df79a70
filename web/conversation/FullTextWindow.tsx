// The full-text window's root (page "index.html#fulltext"): the text handed
// over by the main window, with Forward (back to the main window, which
// opens its forward dialog) and Save (to a file the user chooses). It opens
// no cache, reads no tokens and connects to no server.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";

import { initTranslator } from "../appearance/i18n";
import { getLanguageSetting, resolveLanguage } from "../appearance/language";
import { save } from "../shell/dialog";
import { emit } from "../shell/event";
import { writeTextFile } from "../shell/fs";
import { getCurrentWindow } from "../shell/window";
import { FULLTEXT_FORWARD_EVENT, readFullTextHandOff, type FullTextHandOff } from "./fullTextWindow";
import "./FullTextWindow.css";

const SAVE_NAME = "message.txt";

function closeThisWindow(): void {
  getCurrentWindow()
    .close()
    .catch((error: unknown) => {
      console.warn("[FullText] the shell did not close the window, closing the page:", error);
      window.close();
    });
}

async function saveText(content: string, title: string): Promise<void> {
  const path = await save({ title, defaultPath: SAVE_NAME });
  if (path === null) return;
  await writeTextFile(path, content);
}

function FullTextView({ handOff }: { handOff: FullTextHandOff }) {
  const { t } = useTranslation();
  const forward = () => {
    emit(FULLTEXT_FORWARD_EVENT, handOff.message).catch((error: unknown) => {
      console.error("[FullText] forward event not sent:", error);
    });
  };
  const saveToFile = () => {
    const title = t("chatArea.fullTextSave");
    saveText(handOff.content, title).catch((error: unknown) => {
      console.error("[FullText] save failed:", error);
    });
  };
  return (
    <div className="fulltext-window">
      <div className="fulltext-window-toolbar">
        <button type="button" className="fulltext-window-btn" onClick={forward}>
          {t("chatArea.fullTextForward")}
        </button>
        <button type="button" className="fulltext-window-btn" onClick={saveToFile}>
          {t("chatArea.fullTextSave")}
        </button>
      </div>
      <div className="fulltext-window-body">{handOff.content}</div>
    </div>
  );
}

export function FullTextWindow() {
  const [handOff] = useState(readFullTextHandOff);
  const [textsReady, setTextsReady] = useState(false);
  useEffect(() => {
    if (handOff === null) {
      closeThisWindow();
      return;
    }
    let live = true;
    initTranslator(resolveLanguage(getLanguageSetting()))
      .catch((error: unknown) => console.error("[FullText] texts not loaded:", error))
      .finally(() => {
        if (live) setTextsReady(true);
      });
    return () => {
      live = false;
    };
  }, [handOff]);
  if (handOff === null || !textsReady) return <div className="fulltext-window" />;
  return <FullTextView handOff={handOff} />;
}
