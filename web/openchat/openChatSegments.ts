// The counts on the tab's two segment buttons and the filter of the joined
// rooms by the search text.
import type { OpenChatDM, OpenChatRequest, OpenChatRoom } from "../server/featureRecords";

export type OpenChatSegment = "rooms" | "dm";

/** The joined rooms whose name holds the trimmed text, case aside; all of them without text. */
export function filterJoinedRooms(rooms: readonly OpenChatRoom[], searchText: string): readonly OpenChatRoom[] {
  const wanted = searchText.trim().toLocaleLowerCase();
  if (wanted === "") return rooms;
  return rooms.filter((room) => room.name.toLocaleLowerCase().includes(wanted));
}

/** Joined rooms with unread messages. */
export function unreadRoomCount(rooms: readonly OpenChatRoom[]): number {
  return rooms.filter((room) => room.unread_count > 0).length;
}

/** Received requests plus DMs with unread messages. */
export function dmSegmentCount(requests: readonly OpenChatRequest[], dms: readonly OpenChatDM[]): number {
  return requests.length + dms.filter((dm) => dm.unread_count > 0).length;
}

export interface SegmentLabels {
  rooms: string;
  dm: string;
}

type Translate = (key: string, values?: Record<string, unknown>) => string;

/**
 * The rooms button counts unread rooms only while the user looks at the DMs
 * (the rows show their own badges otherwise); the DM button counts always.
 */
export function segmentLabels(
  t: Translate,
  active: OpenChatSegment,
  lists: { rooms: readonly OpenChatRoom[]; requests: readonly OpenChatRequest[]; dms: readonly OpenChatDM[] },
): SegmentLabels {
  const unreadRooms = unreadRoomCount(lists.rooms);
  const dmCount = dmSegmentCount(lists.requests, lists.dms);
  return {
    rooms:
      unreadRooms > 0 && active !== "rooms"
        ? `${t("openChat.segmentRooms")} ${unreadRooms}`
        : t("openChat.segmentRooms"),
    dm: dmCount > 0 ? t("openChat.segmentDMCountFormat", { a: dmCount }) : t("openChat.segmentDM"),
  };
}
