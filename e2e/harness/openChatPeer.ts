// The other person in an open-chat room, on a real-time socket of their own
// (as a second program would be): their calls go through the same server
// methods and fan out the same pushes as the program's.
import { randomUUID } from "node:crypto";

import type { Standins } from "../../standin/index.ts";
import type { RpcMethodName, RpcParams, RpcResult, Wire } from "../../standin/records.ts";
import { connectAs } from "../../standin/testing/session.ts";
import type { TestSocket } from "../../standin/testing/socketClient.ts";
import type { OpenChatMember, OpenChatMessageRecord } from "../../web/server/featureRecords.ts";

type OpenChatMethod = Extract<RpcMethodName, `openChat${string}`>;

export class OpenChatPeer {
  private constructor(
    readonly userId: string,
    private readonly socket: TestSocket,
  ) {}

  static async connect(standins: Standins, userId: string): Promise<OpenChatPeer> {
    return new OpenChatPeer(userId, await connectAs(standins, userId));
  }

  /** One open-chat method as this person; a refusal rejects with the server's error. */
  async call<M extends OpenChatMethod>(method: M, params: RpcParams<M>): Promise<RpcResult<M>> {
    const wire: Record<string, unknown> = { ...params };
    const answer: unknown = await this.socket.request(method, wire);
    return answer as RpcResult<M>;
  }

  async members(roomId: string): Promise<Wire<OpenChatMember>[]> {
    return (await this.call("openChatMembers", { room_id: roomId })).members ?? [];
  }

  /** The member id of the room's member with that nickname. */
  async memberIdOf(roomId: string, nickname: string): Promise<string> {
    const found = (await this.members(roomId)).find((member) => member.nickname === nickname);
    if (found?.member_id === undefined) throw new Error(`nobody called ${nickname} in room ${roomId}`);
    return found.member_id;
  }

  async sendText(roomId: string, content: string): Promise<OpenChatMessageRecord> {
    return (await this.call("openChatSend", {
      room_id: roomId,
      client_msg_id: randomUUID(),
      type: "text",
      content,
    })) as OpenChatMessageRecord;
  }

  /** A sticker whose picture address is whatever this sender chose to write. */
  async sendSticker(roomId: string, imageUrl: string): Promise<OpenChatMessageRecord> {
    return (await this.call("openChatSend", {
      room_id: roomId,
      client_msg_id: randomUUID(),
      type: "sticker",
      metadata: { sticker_id: randomUUID(), pack_id: randomUUID(), image_url: imageUrl, width: 150, height: 150 },
    })) as OpenChatMessageRecord;
  }

  /** One photo whose address is whatever this sender chose to write. */
  async sendPhoto(roomId: string, url: string): Promise<OpenChatMessageRecord> {
    return (await this.call("openChatSend", {
      room_id: roomId,
      client_msg_id: randomUUID(),
      type: "image",
      files: [{ url, file_name: "photo.jpg", file_size: 1024, width: 64, height: 48 }],
    })) as OpenChatMessageRecord;
  }

  close(): void {
    this.socket.close();
  }
}
