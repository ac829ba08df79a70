// Creating a workspace: its name, its unique id checked while typed, and an
// optional description.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";

import { useApp } from "../../app";
import { readOptionalText } from "../../server/jsonRead";
import { DialogFrame } from "../../widgets/DialogFrame";
import { useEscapeClose } from "../../widgets/escapeStack";
import { createSlugCheck, IDLE_SLUG_CHECK, type SlugCheckState } from "./slugCheck";
import {
  createBlocked,
  createRequest,
  DESCRIPTION_MAX,
  errorText,
  NAME_MAX,
  normaliseSlug,
  SLUG_MAX,
  SLUG_MIN,
} from "./workspaceRules";

export interface CreateWorkspaceDialogProps {
  /** The workspace was created; `id` when the server named it. */
  onCreated: (id: string | undefined) => void;
  onClose: () => void;
}

export function CreateWorkspaceDialog({ onCreated, onClose }: CreateWorkspaceDialogProps) {
  const { t } = useTranslation();
  const { realtime } = useApp().services;
  const [name, setName] = useState("");
  const [slug, setSlug] = useState("");
  const [description, setDescription] = useState("");
  const [check, setCheck] = useState<SlugCheckState>(IDLE_SLUG_CHECK);
  const [creating, setCreating] = useState(false);
  const [error, setError] = useState("");
  const [slugCheck] = useState(() =>
    createSlugCheck({ rpc: (method, params) => realtime.rpc(method, params), update: setCheck }),
  );
  useEffect(() => slugCheck.dispose, [slugCheck]);
  useEscapeClose(onClose);

  const closeUnlessBusy = () => {
    if (!creating) onClose();
  };

  const changeSlug = (typed: string) => {
    const next = normaliseSlug(typed).slice(0, SLUG_MAX);
    setSlug(next);
    slugCheck.change(next);
  };

  const create = async () => {
    const request = createRequest({ name, slug, description });
    if (request === null) {
      setError(t("workspace.createValidation"));
      return;
    }
    setCreating(true);
    setError("");
    try {
      const answer = await realtime.rpc("createTenant", request);
      slugCheck.dispose();
      onCreated(readOptionalText(answer.id));
    } catch (failure) {
      console.error("[Settings] createTenant failed:", failure);
      setError(errorText(failure, t("workspace.createFailed"), true));
      setCreating(false);
    }
  };

  const showStatus = slug.trim().length >= SLUG_MIN;
  const blocked = createBlocked({ name, slug, status: check.status, busy: creating });

  return (
    <DialogFrame title={t("workspace.create")} onClose={closeUnlessBusy}>
      <div className="ws-create-form">
        <label className="ws-field">
          <span>{t("common.name")}</span>
          <input
            className="prompt-modal-input ws-name-input"
            type="text"
            value={name}
            maxLength={NAME_MAX}
            placeholder={t("workspace.namePlaceholder")}
            autoFocus
            onChange={(event) => setName(event.target.value)}
          />
        </label>
        <label className="ws-field">
          <span>{t("workspace.slug")}</span>
          <input
            className="prompt-modal-input ws-slug-input"
            type="text"
            value={slug}
            maxLength={SLUG_MAX}
            placeholder={t("workspace.slugPlaceholder")}
            onChange={(event) => changeSlug(event.target.value)}
          />
        </label>
        {showStatus && <SlugStatusLine check={check} onChoose={changeSlug} />}
        <label className="ws-field">
          <span>{t("workspace.descriptionOptional")}</span>
          <textarea
            className="prompt-modal-input ws-description-input"
            value={description}
            maxLength={DESCRIPTION_MAX}
            onChange={(event) => setDescription(event.target.value)}
          />
        </label>
        {error !== "" && <div className="ws-error">{error}</div>}
      </div>
      <div className="prompt-modal-actions">
        <button type="button" className="cancel" disabled={creating} onClick={closeUnlessBusy}>
          {t("common.cancel")}
        </button>
        <button type="button" className="primary ws-create-submit" disabled={blocked} onClick={() => void create()}>
          {creating ? t("common.creating") : t("workspace.create")}
        </button>
      </div>
    </DialogFrame>
  );
}

function SlugStatusLine({ check, onChoose }: { check: SlugCheckState; onChoose: (slug: string) => void }) {
  const { t } = useTranslation();
  switch (check.status) {
    case "idle":
      return null;
    case "checking":
      return <div className="ws-slug-status ws-slug-checking">{t("workspace.slugChecking")}</div>;
    case "available":
      return <div className="ws-slug-status ws-slug-available">{t("workspace.slugAvailable")}</div>;
    case "checkFailed":
      return <div className="ws-slug-status">{t("workspace.slugCheckFailed")}</div>;
    case "taken":
      return (
        <div className="ws-slug-status ws-slug-taken">
          <span>{t("workspace.slugTaken")}</span>
          <div className="ws-slug-suggestions">
            {check.suggestions.map((suggestion) => (
              <button key={suggestion} type="button" className="ws-slug-chip" onClick={() => onChoose(suggestion)}>
                {suggestion}
              </button>
            ))}
          </div>
        </div>
      );
  }
}
