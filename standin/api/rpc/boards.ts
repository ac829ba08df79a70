// Board methods about boards and their categories; the post and comment
// methods live in boardPosts.ts, and all of them are gathered here for the
// catalogue.
import type { BoardCategory, Uuid, Wire } from "../../records.ts";
import {
  addBoard,
  addCategory,
  boardArticles,
  boardsOf,
  categoryNameKey,
  channelBoards,
  removeBoard,
  removeCategory,
} from "../../world/boards.ts";
import type { BoardRow, BoardState, CategoryRow } from "../../world/boards.ts";
import { boardView } from "../../world/boardViews.ts";
import { boardOf, invalid, isManager, nameParam, requireManager } from "./boardAccess.ts";
import { boardPostMethods } from "./boardPosts.ts";
import { memberChannel, notFound, RpcFault } from "./core.ts";
import type { Params, RpcContext, RpcHandlers } from "./core.ts";

function getBoards(ctx: RpcContext, params: Params) {
  const channel = memberChannel(ctx, params.id("channel_id"));
  const state = boardsOf(ctx.world);
  const canManage = isManager(ctx, channel);
  return {
    boards: channelBoards(state, channel.id).map((board) => boardView(state, board, canManage)),
    can_create: canManage,
  };
}

function createBoard(ctx: RpcContext, params: Params) {
  const channel = memberChannel(ctx, params.id("channel_id"));
  requireManager(ctx, channel);
  const board = addBoard(boardsOf(ctx.world), {
    channel_id: channel.id,
    name: nameParam(params),
    created_at: ctx.world.now(),
  });
  return { id: board.id };
}

function managedBoard(ctx: RpcContext, params: Params): { state: BoardState; board: BoardRow } {
  const access = boardOf(ctx, params.id("board_id"));
  requireManager(ctx, access.channel);
  return access;
}

function updateBoard(ctx: RpcContext, params: Params) {
  const { board } = managedBoard(ctx, params);
  board.name = nameParam(params);
  return {};
}

function deleteBoard(ctx: RpcContext, params: Params) {
  const { state, board } = managedBoard(ctx, params);
  removeBoard(state, board);
  return {};
}

function categoryView(category: CategoryRow): Wire<BoardCategory> {
  return { id: category.id, name: category.name };
}

function getBoardCategories(ctx: RpcContext, params: Params) {
  const { board } = boardOf(ctx, params.id("board_id"));
  return { categories: board.categories.map(categoryView) };
}

function requireFreeName(board: BoardRow, name: string, self?: CategoryRow): void {
  const key = categoryNameKey(name);
  if (board.categories.some((other) => other.id !== self?.id && categoryNameKey(other.name) === key))
    throw new RpcFault(409, "A category with that name already exists.", "category_name_taken");
}

function createBoardCategory(ctx: RpcContext, params: Params) {
  const { state, board } = managedBoard(ctx, params);
  const name = nameParam(params);
  requireFreeName(board, name);
  addCategory(state, board, name);
  return {};
}

function managedCategory(
  ctx: RpcContext,
  params: Params,
): { state: BoardState; board: BoardRow; category: CategoryRow } {
  const state = boardsOf(ctx.world);
  const category = state.categories.get(params.id("category_id"));
  if (category === undefined) throw notFound("category");
  const access = boardOf(ctx, category.board_id);
  requireManager(ctx, access.channel);
  return { ...access, category };
}

function updateBoardCategory(ctx: RpcContext, params: Params) {
  const { board, category } = managedCategory(ctx, params);
  const name = nameParam(params);
  requireFreeName(board, name, category);
  category.name = name;
  return {};
}

function deleteBoardCategory(ctx: RpcContext, params: Params) {
  const { state, board, category } = managedCategory(ctx, params);
  const held = boardArticles(state, board.id).filter((article) => article.category_id === category.id).length;
  if (held > 0) {
    const posts = held === 1 ? "1 post" : `${held} posts`;
    throw new RpcFault(409, `This category still holds ${posts}. Move or delete them first.`, "category_not_empty");
  }
  removeCategory(state, category);
  return {};
}

/**
 * Puts the named categories at their positions; categories the list leaves
 * out (one added meanwhile by another manager) keep their order after them.
 */
function reorderBoardCategories(ctx: RpcContext, params: Params) {
  const { board } = managedBoard(ctx, params);
  const positions = new Map<Uuid, number>();
  params.list("orders").forEach((raw, index) => {
    const entry = typeof raw === "object" && raw !== null ? (raw as Record<string, unknown>) : {};
    const id = typeof entry.category_id === "string" ? entry.category_id.toLowerCase() : "";
    const order = entry.sort_order;
    if (!board.categories.some((category) => category.id === id))
      throw invalid(`orders[${index}].category_id must name a category of this board`);
    if (positions.has(id)) throw invalid(`orders[${index}] names a category twice`);
    if (typeof order !== "number" || !Number.isInteger(order) || order < 0)
      throw invalid(`orders[${index}].sort_order must be a whole number from 0`);
    positions.set(id, order);
  });
  const listed = board.categories
    .filter((category) => positions.has(category.id))
    .sort((a, b) => (positions.get(a.id) ?? 0) - (positions.get(b.id) ?? 0));
  board.categories = [...listed, ...board.categories.filter((category) => !positions.has(category.id))];
  return {};
}

export const boardMethods: RpcHandlers = {
  getBoards,
  createBoard,
  updateBoard,
  deleteBoard,
  getBoardCategories,
  createBoardCategory,
  updateBoardCategory,
  deleteBoardCategory,
  reorderBoardCategories,
  ...boardPostMethods,
};
