// Scheduled sending for the open conversation: the schedule dialog (a new
// entry from the composer's text, or a change to a listed one) and the list
// of the user's scheduled messages, with their server calls and alerts.
// Everything closes on a channel switch, and an answer that comes back for
// the channel left behind changes nothing here.
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";

import { i18n } from "../appearance/i18n";
import { normalizeScheduledMessage, type ScheduledMessage } from "../server/records";
import type { RealtimeClient } from "../server/realtimeClient";
import { message as messageDialog } from "../shell/dialog";
import { lazyScreen } from "../widgets/lazyScreen";
import type { ScheduleDialogProps } from "./ScheduleDialog";
import { ScheduledListDialog } from "./ScheduledListDialog";
import { presetTime, type SchedulePreset } from "./schedulePresets";

// The dialog and its date picker load when a message is first scheduled.
const ScheduleDialog = lazyScreen<ScheduleDialogProps>(() =>
  import("./ScheduleDialog").then((module) => module.ScheduleDialog),
);

export interface ScheduleDeps {
  channelId: string;
  realtime: Pick<RealtimeClient, "rpc">;
  /** Shows a notice the user acknowledges; the native message dialog by default. */
  alert?: (text: string) => void;
}

export interface ScheduleControls {
  /** Opens the dialog for a new entry with the composer's text; `clear` empties the composer once scheduled. */
  openScheduleDialog: (text: string, clear: () => void) => void;
  /** Loads the channel's scheduled messages and shows them. */
  openScheduledList: () => void;
  /** The open dialogs, to be rendered by the view. */
  layer: ReactNode;
}

interface DialogState {
  text: string;
  date: Date | null;
  preset: SchedulePreset | null;
  /** The entry being changed, or null for a new one. */
  editingId: string | null;
  /** Empties the composer the text came from. */
  clearComposer: (() => void) | null;
}

const DEFAULT_PRESET: SchedulePreset = "1h";

function showNotice(text: string): void {
  messageDialog(text, { kind: "info" }).catch((error: unknown) => {
    console.warn("[Schedule] notice could not be shown:", text, error);
  });
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** The entries of an answer; one without its list has none. */
function entriesOf(answer: unknown): ScheduledMessage[] {
  const list = (answer as { scheduled_messages?: unknown } | null)?.scheduled_messages;
  if (!Array.isArray(list)) return [];
  return list.map(normalizeScheduledMessage).filter((entry): entry is ScheduledMessage => entry !== null);
}

function dateOf(iso: string): Date | null {
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? null : date;
}

export function useSchedule({ channelId, realtime, alert = showNotice }: ScheduleDeps): ScheduleControls {
  const [dialog, setDialog] = useState<DialogState | null>(null);
  const [entries, setEntries] = useState<ScheduledMessage[]>([]);
  const [listOpen, setListOpen] = useState(false);
  const [submitting, setSubmitting] = useState(false);
  // Bumped by every channel switch: an answer changes the dialogs only while it is current.
  const generation = useRef(0);
  // Numbers the list requests: only the newest one opens the list.
  const listRequest = useRef(0);
  const latest = useRef({ channelId, realtime, alert });
  useEffect(() => {
    latest.current = { channelId, realtime, alert };
  });

  // A switch closes everything at once, in the render that shows the new channel.
  const [shownFor, setShownFor] = useState(channelId);
  if (shownFor !== channelId) {
    setShownFor(channelId);
    setDialog(null);
    setListOpen(false);
    setEntries([]);
    setSubmitting(false);
  }
  useEffect(() => {
    generation.current += 1;
  }, [channelId]);

  const openScheduleDialog = useCallback((text: string, clear: () => void) => {
    setDialog({
      text,
      date: presetTime(DEFAULT_PRESET, new Date()),
      preset: DEFAULT_PRESET,
      editingId: null,
      clearComposer: clear,
    });
  }, []);

  const openScheduledList = useCallback(() => {
    const asked = generation.current;
    const request = ++listRequest.current;
    const { realtime: rpc, channelId: channel } = latest.current;
    void rpc
      .rpc("getScheduledMessages", { channel_id: channel })
      .then(entriesOf, (error: unknown) => {
        console.warn("[Schedule] the scheduled messages could not be loaded:", error);
        return [];
      })
      .then((loaded) => {
        if (asked !== generation.current || request !== listRequest.current) return;
        setEntries(loaded);
        setListOpen(true);
      });
  }, []);

  const closeDialog = useCallback(() => setDialog(null), []);

  const confirm = async (state: DialogState) => {
    if (state.date === null || state.text.trim() === "" || submitting) return;
    const { realtime: rpc, channelId: channel, alert: notify } = latest.current;
    const asked = generation.current;
    const text = state.text.trim();
    const when = state.date;
    setSubmitting(true);
    try {
      if (state.editingId === null) {
        await rpc.rpc("scheduleMessage", {
          channel_id: channel,
          type: "text",
          content: text,
          scheduled_at: when.toISOString(),
        });
        // The text is on its way; the composer it came from is emptied even when the view moved on.
        state.clearComposer?.();
        notify(i18n.t("chatArea.scheduled"));
        if (asked === generation.current) setDialog(null);
      } else {
        const id = state.editingId;
        const answer = await rpc.rpc("updateScheduledMessage", {
          scheduled_message_id: id,
          scheduled_at: when.toISOString(),
          content: text,
        });
        notify(i18n.t("chatArea.scheduleUpdated"));
        if (asked !== generation.current) return;
        const answered = typeof answer.scheduled_at === "string" ? dateOf(answer.scheduled_at) : null;
        const scheduledAt = (answered ?? when).toISOString();
        setEntries((current) =>
          current.map((entry) => (entry.id === id ? { ...entry, content: text, scheduled_at: scheduledAt } : entry)),
        );
        setDialog(null);
      }
    } catch (error) {
      // Told even after a switch: the user must know the text was not scheduled.
      console.warn("[Schedule] the server refused:", error);
      const key = state.editingId === null ? "chatArea.scheduleFailed" : "chatArea.editFailed";
      notify(i18n.t(key, { error: errorText(error) }));
    } finally {
      if (asked === generation.current) setSubmitting(false);
    }
  };

  const editEntry = (entry: ScheduledMessage) => {
    setListOpen(false);
    setDialog({
      text: entry.content,
      date: dateOf(entry.scheduled_at),
      preset: null,
      editingId: entry.id,
      clearComposer: null,
    });
  };

  const cancelEntry = (entry: ScheduledMessage) => {
    const asked = generation.current;
    latest.current.realtime.rpc("cancelScheduledMessage", { scheduled_message_id: entry.id }).then(
      () => {
        if (asked === generation.current) setEntries((current) => current.filter((item) => item.id !== entry.id));
      },
      (error: unknown) => console.warn("[Schedule] the scheduled message could not be cancelled:", error),
    );
  };

  const layer = (
    <>
      {dialog !== null && (
        <ScheduleDialog
          editing={dialog.editingId !== null}
          text={dialog.text}
          date={dialog.date}
          preset={dialog.preset}
          submitting={submitting}
          onTextChange={(text) => setDialog((current) => current && { ...current, text })}
          onPreset={(preset) =>
            setDialog((current) => current && { ...current, preset, date: presetTime(preset, new Date()) })
          }
          onDateChange={(date) => setDialog((current) => current && { ...current, date, preset: null })}
          onConfirm={() => void confirm(dialog)}
          onClose={closeDialog}
        />
      )}
      {listOpen && (
        <ScheduledListDialog
          entries={entries}
          onEdit={editEntry}
          onCancelEntry={cancelEntry}
          onClose={() => setListOpen(false)}
        />
      )}
    </>
  );

  return { openScheduleDialog, openScheduledList, layer };
}
