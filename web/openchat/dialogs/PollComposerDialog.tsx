// Composing a poll: a question, two to ten options and whether several
// answers may be chosen.
import { useState } from "react";
import { useTranslation } from "react-i18next";

import { OPEN_CHAT_POLL_OPTION_LIMIT, OPEN_CHAT_POLL_QUESTION_LIMIT } from "../limits";
import { CancelConfirmFooter } from "./CancelConfirmFooter";
import { CountedTextField } from "./CountedTextField";
import { OpenChatModal } from "./OpenChatModal";
import { filledPollOptions, POLL_MAX_OPTIONS, POLL_MIN_OPTIONS, pollReady } from "./pollDraft";

export interface PollComposerDialogProps {
  onClose: () => void;
  onSubmit: (question: string, options: string[], multiple: boolean) => void;
}

export function PollComposerDialog({ onClose, onSubmit }: PollComposerDialogProps) {
  const { t } = useTranslation();
  const [question, setQuestion] = useState("");
  const [options, setOptions] = useState<string[]>(() => Array<string>(POLL_MIN_OPTIONS).fill(""));
  const [multiple, setMultiple] = useState(false);
  const ready = pollReady(question, options);

  const setOption = (index: number, value: string) =>
    setOptions((current) => current.map((option, at) => (at === index ? value : option)));

  const submit = () => {
    if (ready) onSubmit(question.trim(), filledPollOptions(options), multiple);
  };

  const footer = (
    <CancelConfirmFooter confirmText={t("openChat.send")} canConfirm={ready} onCancel={onClose} onConfirm={submit} />
  );

  return (
    <OpenChatModal title={t("openChat.attachPoll")} onClose={onClose} footer={footer} className="oc-poll-composer">
      <CountedTextField
        label={t("openChat.pollQuestion")}
        value={question}
        onChange={setQuestion}
        limit={OPEN_CHAT_POLL_QUESTION_LIMIT}
        autoFocus
      />
      {options.map((option, index) => (
        <CountedTextField
          // Options are only added at the end, so their place is their identity.
          key={index}
          label={t("openChat.pollOption", { a: index + 1 })}
          value={option}
          onChange={(value) => setOption(index, value)}
          limit={OPEN_CHAT_POLL_OPTION_LIMIT}
        />
      ))}
      {options.length < POLL_MAX_OPTIONS && (
        <button type="button" className="oc-add-option" onClick={() => setOptions((current) => [...current, ""])}>
          {"+ "}
          {t("openChat.pollAddOption")}
        </button>
      )}
      <label className="oc-switch-row">
        <span>{t("openChat.pollMultiple")}</span>
        <span className="toggle-switch">
          <input type="checkbox" checked={multiple} onChange={(event) => setMultiple(event.target.checked)} />
          <span className="toggle-slider" />
        </span>
      </label>
    </OpenChatModal>
  );
}
