// The rows of the display list in order: a day separator where the day
// changes, system lines centred on their own, every other item as a message
// row, and the end marker that the send paths scroll into view.
import { useMemo, type Ref } from "react";

import { rowText } from "../widgets/textCut";
import { rowsFacts, type RowContext, type RowItem } from "./messageRows";
import { formatDateSeparator } from "./messageRowsTime";
import { MessageRow, type MessageRowProps, type RowCallbacks } from "./MessageRow";
import "./MessageRow.css";

export interface MessageRowsProps {
  items: readonly RowItem[];
  context: RowContext;
  channelType: string;
  botChannel: boolean;
  callbacks: RowCallbacks;
  editingId?: string | null;
  highlightedId?: string | null;
  /** The selected ids while the list is in selection mode, else null. */
  selectedIds?: ReadonlySet<string> | null;
  onToggleSelect?: (message: RowItem) => void;
  endRef?: Ref<HTMLDivElement>;
}

export function MessageRows({
  items,
  context,
  channelType,
  botChannel,
  callbacks,
  editingId = null,
  highlightedId = null,
  selectedIds = null,
  onToggleSelect,
  endRef,
}: MessageRowsProps) {
  const facts = useMemo(() => rowsFacts(items, context), [items, context]);
  return (
    <>
      {items.map((item, index) => (
        <MessageListItem
          key={item.id}
          item={item}
          facts={facts[index]}
          currentUserId={context.userId}
          channelType={channelType}
          botChannel={botChannel}
          callbacks={callbacks}
          editing={item.id === editingId}
          highlighted={item.id === highlightedId}
          selectionMode={selectedIds !== null}
          selected={selectedIds?.has(item.id) ?? false}
          onToggleSelect={onToggleSelect}
        />
      ))}
      <div ref={endRef} className="chat-messages-end" />
    </>
  );
}

/** One item of a message list: its day separator when the day changes, then a system line or a message row. */
export function MessageListItem(props: MessageRowProps) {
  const { item, facts } = props;
  return (
    <>
      {facts.separator && (
        <div className="chat-date-separator">
          <span>{formatDateSeparator(item.created_at)}</span>
        </div>
      )}
      {facts.system ? (
        <div className="message system">
          <div className="message-text">{rowText(item.content)}</div>
        </div>
      ) : (
        <MessageRow {...props} />
      )}
    </>
  );
}
