// The rows of the display list in order: a day separator where the day
// changes, system lines centred on their own, every other item as a message
// row, and the end marker that the send paths scroll into view.
import { Fragment, useMemo, type Ref } from "react";

import { rowsFacts, type RowContext, type RowItem } from "./messageRows";
import { formatDateSeparator } from "./messageRowsTime";
import { MessageRow, type RowCallbacks } from "./MessageRow";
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
      {items.map((item, index) => {
        const fact = facts[index];
        return (
          <Fragment key={item.id}>
            {fact.separator && (
              <div className="chat-date-separator">
                <span>{formatDateSeparator(item.created_at)}</span>
              </div>
            )}
            {fact.system ? (
              <div className="message system">
                <div className="message-text">{item.content}</div>
              </div>
            ) : (
              <MessageRow
                item={item}
                facts={fact}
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
            )}
          </Fragment>
        );
      })}
      <div ref={endRef} className="chat-messages-end" />
    </>
  );
}
