// A room photo or member photo being edited: the picture (the picked
// preview, else the current photo unless removed, else the name's initial),
// and the buttons to choose a file, take the account photo, or remove it.
// A chosen file goes through the cropper, whose square JPEG is the choice.
import { useEffect, useRef, useState, type ChangeEvent } from "react";
import { useTranslation } from "react-i18next";

import { useApp } from "../../app";
import { open as openFileDialog } from "../../shell/dialog";
import { isInsideShell } from "../../shell/core";
import { readFile } from "../../shell/fs";
import { Crop } from "../../widgets/Crop";
import { useEscapeClose } from "../../widgets/escapeStack";
import { OpenChatAvatar } from "../OpenChatAvatar";
import { importAccountPhoto, type PhotoChoice } from "./photoChoice";

const PHOTO_EXTENSIONS = ["png", "jpg", "jpeg", "webp"];
const PHOTO_TYPES = "image/png,image/jpeg,image/webp";
const PICTURE_SIZE = 80;

export interface PhotoFieldProps {
  currentUrl: string | null | undefined;
  /** Gives the initial shown when there is no picture. */
  name: string;
  choice: PhotoChoice;
  onChange: (choice: PhotoChoice) => void;
  /** The account photo to offer as this photo. */
  importUrl?: string | null;
}

type CropBytes = ArrayBuffer | Uint8Array<ArrayBuffer>;

const ignoreEscape = () => {};

/** Frees the preview of a picked photo once the field no longer shows it. */
function useRevokedPreview(choice: PhotoChoice): void {
  const previewUrl = choice.kind === "picked" ? choice.previewUrl : null;
  useEffect(() => {
    if (previewUrl === null) return;
    return () => URL.revokeObjectURL(previewUrl);
  }, [previewUrl]);
}

export function PhotoField({ currentUrl, name, choice, onChange, importUrl }: PhotoFieldProps) {
  const { t } = useTranslation();
  const { services } = useApp();
  const [cropBytes, setCropBytes] = useState<CropBytes | null>(null);
  const [importing, setImporting] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);
  useRevokedPreview(choice);
  // The cropper has no Escape of its own; this keeps Escape from closing the dialog under it.
  useEscapeClose(ignoreEscape, cropBytes !== null);

  const shownUrl = choice.kind === "removed" ? null : (currentUrl ?? null);
  const hasPicture = choice.kind === "picked" || (shownUrl !== null && shownUrl !== "");

  const pick = (blob: Blob) => onChange({ kind: "picked", blob, previewUrl: URL.createObjectURL(blob) });

  const choose = async () => {
    if (!isInsideShell()) {
      fileInput.current?.click();
      return;
    }
    try {
      const path = await openFileDialog({
        multiple: false,
        filters: [{ name: t("common.image"), extensions: PHOTO_EXTENSIONS }],
      });
      if (path !== null) setCropBytes(await readFile(path));
    } catch (error) {
      console.warn("[OpenChat] picking a photo failed:", error);
    }
  };

  const onFileChosen = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = "";
    if (file === undefined) return;
    file
      .arrayBuffer()
      .then(setCropBytes, (error: unknown) => console.warn("[OpenChat] reading a photo failed:", error));
  };

  const importPhoto = async () => {
    if (importUrl === null || importUrl === undefined || importUrl === "") return;
    setImporting(true);
    const blob = await importAccountPhoto(importUrl, services);
    setImporting(false);
    if (blob !== null) pick(blob);
  };

  return (
    <div className="oc-photo-field">
      {choice.kind === "picked" ? (
        <img
          className="oc-avatar oc-photo-preview"
          src={choice.previewUrl}
          alt=""
          width={PICTURE_SIZE}
          height={PICTURE_SIZE}
        />
      ) : (
        <OpenChatAvatar url={shownUrl} name={name} size={PICTURE_SIZE} />
      )}
      <div className="oc-photo-actions">
        <button type="button" className="modal-btn oc-photo-choose" onClick={() => void choose()}>
          {t(hasPicture ? "openChat.photoChange" : "openChat.photoPick")}
        </button>
        {importUrl !== undefined && importUrl !== null && importUrl !== "" && (
          <button
            type="button"
            className="modal-btn oc-photo-import"
            disabled={importing}
            onClick={() => void importPhoto()}
          >
            {t("openChat.photoImportProfile")}
          </button>
        )}
        {hasPicture && (
          <button type="button" className="modal-btn oc-photo-remove" onClick={() => onChange({ kind: "removed" })}>
            {t("openChat.photoRemove")}
          </button>
        )}
      </div>
      <input ref={fileInput} type="file" accept={PHOTO_TYPES} hidden onChange={onFileChosen} />
      {cropBytes !== null && (
        <Crop
          bytes={cropBytes}
          onCancel={() => setCropBytes(null)}
          onDone={(jpeg) => {
            setCropBytes(null);
            pick(jpeg);
          }}
        />
      )}
    </div>
  );
}
