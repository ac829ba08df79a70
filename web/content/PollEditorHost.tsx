// The poll editor as the conversation opens it: creating a poll in the open
// channel, or editing the poll of `message`, with the calls its result makes.
import { useState } from "react";

import type { Message } from "../server/records";
import type { ContentActionsDeps } from "./contentActions";
import { createPoll, editPoll, pollEditorValues, type PollEditorResult } from "./pollActions";
import type { PollEditorProps } from "./PollEditor";
import { lazyScreen } from "../widgets/lazyScreen";

// The editor and its date picker load when a poll is first created or edited.
const PollEditor = lazyScreen<PollEditorProps>(() => import("./PollEditor").then((module) => module.PollEditor));

export interface EditorHostProps {
  deps: ContentActionsDeps;
  /** The message edited, or null to create one. */
  message: Message | null;
  onClose: () => void;
}

export function PollEditorHost({ deps, message: listed, onClose }: EditorHostProps) {
  // The poll as it was when the editor opened: what the result is compared with.
  const [message] = useState(listed);
  const submit = (question: string, options: string[], multiple: boolean, closesAt: string) => {
    const result: PollEditorResult = { question, options, multiple, closesAt };
    onClose();
    if (message === null) void createPoll(deps, result);
    else void editPoll(deps, message, result);
  };
  if (message === null) return <PollEditor isEdit={false} votesExist={false} onSubmit={submit} onClose={onClose} />;
  const initial = pollEditorValues(message);
  return (
    <PollEditor
      isEdit
      votesExist={initial.votesExist}
      initialQuestion={initial.question}
      initialOptions={initial.options}
      initialMultiple={initial.multiple}
      initialClosesAt={initial.closesAt}
      onSubmit={submit}
      onClose={onClose}
    />
  );
}
