// The chat background and bubble colour dialog of the settings panel: a
// preview with two sample bubbles, the background grid (none, auto, the
// manifest's patterns, an own photo) and the two rows of swatches. Nothing
// reaches the server until Save; a failed upload or save leaves every
// choice as it was.
import { useState, type CSSProperties } from "react";
import { useTranslation } from "react-i18next";

import type { ChatBackground, ChatBackgroundType, User } from "../server/records";
import { realtimeClient } from "../server/realtimeClient";
import type { UpdateMeParams } from "../server/rpcCatalogue";
import { StorageClient } from "../server/storage";
import { closeOnBackdropPress } from "../widgets/backdrop";
import { useEscapeClose } from "../widgets/escapeStack";
import "../styles/dialogs.css";
import "../styles/chat-background.css";
import { imageStyle, ownPhotoUrl } from "./chatBackground";
import {
  pickPhotoFile,
  uploadBackground,
  uploadPhoto,
  type PickedPhoto,
  type PictureUpload,
} from "./chatBackgroundPhoto";
import { currentThemeManifest, findThemeEntry, themeEntryName, type BubbleColor } from "./themeManifest";

export interface ChatBackgroundServices {
  storage: StorageClient;
  /** The file chooser and the read of the chosen file; null when cancelled. */
  pickPhoto(filterName: string): Promise<PickedPhoto | null>;
  upload: PictureUpload;
  updateMe(params: UpdateMeParams): Promise<unknown>;
}

function defaultServices(): ChatBackgroundServices {
  return {
    storage: StorageClient.client(),
    pickPhoto: pickPhotoFile,
    upload: uploadBackground,
    updateMe: (params) => realtimeClient.rpc("updateMe", params),
  };
}

export interface ChatBackgroundDialogProps {
  currentUser: User;
  onClose: () => void;
  onSaved: () => void;
  /** The server and platform calls; the program's own unless given. */
  services?: Partial<ChatBackgroundServices>;
}

export interface ChatBackgroundChoice {
  type: ChatBackgroundType;
  preset: string;
  imageUrl: string;
  mine: string;
  other: string;
}

function initialChoice(user: User): ChatBackgroundChoice {
  const settings = user.settings;
  const background = settings?.chat_background;
  return {
    type: background?.type ?? "none",
    preset: background?.preset ?? "",
    imageUrl: background?.image_url ?? "",
    mine: settings?.my_bubble_color || "blue",
    other: settings?.other_bubble_color || "gray",
  };
}

/** The settings a save sends. */
export function savedSettings(choice: ChatBackgroundChoice): UpdateMeParams {
  const chatBackground: ChatBackground = {
    type: choice.type,
    use_default: choice.type === "none" || choice.type === "auto",
  };
  if (choice.type === "preset") chatBackground.preset = choice.preset;
  if (choice.type === "image") chatBackground.image_url = choice.imageUrl;
  return {
    settings: { chat_background: chatBackground, my_bubble_color: choice.mine, other_bubble_color: choice.other },
  };
}

function nextKey(list: readonly BubbleColor[], key: string): string {
  const current = findThemeEntry(list, key);
  const index = current === undefined ? -1 : list.indexOf(current);
  return list[(index + 1) % list.length]?.key ?? key;
}

function sampleStyle(bubble: BubbleColor | undefined): CSSProperties | undefined {
  return bubble === undefined ? undefined : { background: bubble.light.bg, color: bubble.light.text };
}

export function ChatBackgroundDialog({ currentUser, onClose, onSaved, services }: ChatBackgroundDialogProps) {
  const { t, i18n } = useTranslation();
  const calls: ChatBackgroundServices = { ...defaultServices(), ...services };
  const manifest = currentThemeManifest();
  const lang = i18n.language;
  const [choice, setChoice] = useState<ChatBackgroundChoice>(() => initialChoice(currentUser));
  const [uploading, setUploading] = useState(false);
  const [saving, setSaving] = useState(false);
  useEscapeClose(onClose);

  const change = (patch: Partial<ChatBackgroundChoice>) => setChoice((before) => ({ ...before, ...patch }));
  const mine = findThemeEntry(manifest.bubbles.mine, choice.mine);
  const other = findThemeEntry(manifest.bubbles.others, choice.other);
  const photoUrl = choice.imageUrl === "" ? null : ownPhotoUrl(choice.imageUrl, calls.storage);

  let previewUrl: string | null = null;
  if (choice.type === "preset") previewUrl = findThemeEntry(manifest.backgrounds, choice.preset)?.thumbUrl ?? null;
  else if (choice.type === "image") previewUrl = photoUrl;
  else if (choice.type === "auto") previewUrl = manifest.backgrounds[0]?.thumbUrl ?? null;

  const pickPhoto = async () => {
    if (uploading) return;
    try {
      const photo = await calls.pickPhoto(t("common.image"));
      if (photo === null) return;
      setUploading(true);
      const imageUrl = await uploadPhoto(photo, calls.upload);
      change({ type: "image", imageUrl });
    } catch (error) {
      console.error("[ChatBg] image pick failed:", error);
    } finally {
      setUploading(false);
    }
  };

  const save = async () => {
    setSaving(true);
    try {
      await calls.updateMe(savedSettings(choice));
    } catch (error) {
      console.error("[ChatBg] save failed:", error);
      setSaving(false);
      return;
    }
    onSaved();
    onClose();
  };

  const cell = (active: boolean) => (active ? "chat-bg-cell active" : "chat-bg-cell");
  const swatches = (side: "mine" | "other", list: readonly BubbleColor[], chosen: BubbleColor | undefined) => (
    <div className="chat-bg-swatches" data-side={side}>
      {list.map((bubble) => (
        <button
          key={bubble.key}
          type="button"
          className={bubble === chosen ? "chat-bg-swatch active" : "chat-bg-swatch"}
          data-key={bubble.key}
          title={themeEntryName(bubble, lang)}
          aria-pressed={bubble === chosen}
          style={{ background: bubble.light.bg }}
          onClick={() => change(side === "mine" ? { mine: bubble.key } : { other: bubble.key })}
        />
      ))}
    </div>
  );

  return (
    <div className="modal-overlay confirm-topmost" onMouseDown={closeOnBackdropPress(onClose)}>
      <div className="modal-content chat-bg-modal" role="dialog" aria-modal="true">
        <div className="modal-header">
          <h3>{t("chatBackground.title")}</h3>
          <button type="button" className="modal-close" title={t("common.close")} onClick={onClose}>
            ✕
          </button>
        </div>
        <div className="modal-body chat-bg-body">
          <div className="chat-bg-preview" style={previewUrl === null ? undefined : imageStyle(previewUrl)}>
            <button
              type="button"
              className="chat-bg-sample other"
              style={sampleStyle(other)}
              onClick={() => change({ other: nextKey(manifest.bubbles.others, choice.other) })}
            >
              {t("chatBackground.previewOther")}
            </button>
            <button
              type="button"
              className="chat-bg-sample mine"
              style={sampleStyle(mine)}
              onClick={() => change({ mine: nextKey(manifest.bubbles.mine, choice.mine) })}
            >
              {t("chatBackground.previewMine")}
            </button>
          </div>
          <p className="chat-bg-hint">{t("chatBackground.bubbleTapHint")}</p>

          <h4 className="chat-bg-section">{t("chatBackground.background")}</h4>
          <div className="chat-bg-grid">
            <button
              type="button"
              className={cell(choice.type === "none")}
              data-cell="none"
              aria-pressed={choice.type === "none"}
              onClick={() => change({ type: "none" })}
            >
              {t("chatBackground.default")}
            </button>
            <button
              type="button"
              className={cell(choice.type === "auto")}
              data-cell="auto"
              aria-pressed={choice.type === "auto"}
              onClick={() => change({ type: "auto" })}
            >
              {t("chatBackground.auto")}
            </button>
            {manifest.backgrounds.map((background) => {
              const active =
                choice.type === "preset" && findThemeEntry(manifest.backgrounds, choice.preset) === background;
              return (
                <button
                  key={background.key}
                  type="button"
                  className={cell(active)}
                  data-cell={background.key}
                  title={themeEntryName(background, lang)}
                  aria-pressed={active}
                  style={imageStyle(background.thumbUrl)}
                  onClick={() => change({ type: "preset", preset: background.key })}
                />
              );
            })}
            <button
              type="button"
              className={`${cell(choice.type === "image")} chat-bg-photo`}
              data-cell="photo"
              aria-pressed={choice.type === "image"}
              aria-busy={uploading}
              style={photoUrl === null ? undefined : imageStyle(photoUrl)}
              onClick={() => void pickPhoto()}
            >
              <span>{uploading ? t("chatBackground.uploading") : t("chatBackground.selectPhoto")}</span>
            </button>
          </div>

          <h4 className="chat-bg-section">{t("chatBackground.myBubbleColor")}</h4>
          {swatches("mine", manifest.bubbles.mine, mine)}
          <h4 className="chat-bg-section">{t("chatBackground.otherBubbleColor")}</h4>
          {swatches("other", manifest.bubbles.others, other)}
        </div>
        <div className="modal-footer">
          <button type="button" className="modal-btn cancel" onClick={onClose}>
            {t("common.cancel")}
          </button>
          <button type="button" className="modal-btn primary" disabled={saving} onClick={() => void save()}>
            {saving ? t("common.saving") : t("common.save")}
          </button>
        </div>
      </div>
    </div>
  );
}
