// Saving the composer: validate, upload what is new, send, and choose what
// the pane shows afterwards.
import type { UpdateBoardArticleParams } from "../server/rpcCatalogue";
import { isObject, readId } from "../server/jsonRead";
import { buildSentAttachments } from "./boardAttachments";
import { MAX_TITLE_LENGTH, titleLength, type ComposerDraft } from "./composerState";
import { matchesCurrentFilters } from "./matchesCurrentFilters";
import type { Article, BoardPaneApi } from "./types";
import type { BoardUpload } from "./uploadBoardFile";

export type AfterSave = { open: string } | { list: true };

export interface AfterSaveFacts {
  /** The saved article stands in the list as it is filtered now. */
  visible: boolean;
  editing: boolean;
  savedId: string;
  /** The edited article's neighbour in the list before saving. */
  neighbourId: string | null;
  /** The article open before saving. */
  openBeforeId: string | null;
  /** The list after saving, in order. */
  listIds: readonly string[];
}

/** What the pane shows once an article is saved. */
export function chooseAfterSave(facts: AfterSaveFacts): AfterSave {
  if (facts.visible) return { open: facts.savedId };
  if (facts.editing) return facts.neighbourId === null ? { list: true } : { open: facts.neighbourId };
  if (facts.openBeforeId !== null && facts.listIds.includes(facts.openBeforeId)) return { open: facts.openBeforeId };
  const first = facts.listIds[0];
  return first === undefined ? { list: true } : { open: first };
}

export interface SaveArticleDeps {
  upload: (file: File) => Promise<BoardUpload>;
  alert: (text: string) => void;
  t: (key: string) => string;
  focusTitle: () => void;
  setSaving: (saving: boolean) => void;
}

export type SaveOutcome = "invalid" | "saved" | "failed";

async function send(pane: BoardPaneApi, draft: ComposerDraft, title: string, upload: SaveArticleDeps["upload"]) {
  const attachments = await buildSentAttachments(draft.items, upload);
  const editing = pane.composerTarget;
  if (editing !== null) {
    // An edit replaces the article's category and attachments: both go even when empty.
    const params: UpdateBoardArticleParams = {
      article_id: editing.id,
      title,
      content: draft.content,
      category_id: draft.categoryId ?? "",
      attachments,
    };
    pane.echo.add(editing.id);
    try {
      await pane.link.rpc("updateBoardArticle", params);
    } catch (error) {
      pane.echo.cancel(editing.id);
      throw error;
    }
    return editing.id;
  }
  const params: {
    board_id: string;
    title: string;
    content: string;
    category_id?: string;
    attachments?: typeof attachments;
  } = {
    board_id: pane.boardId,
    title,
    content: draft.content,
  };
  if (draft.categoryId !== null) params.category_id = draft.categoryId;
  if (attachments.length > 0) params.attachments = attachments;
  const answer = await pane.link.rpc("createBoardArticle", params);
  const id = readId(isObject(answer) ? answer.id : null);
  if (id === null) throw new Error("createBoardArticle answered no id");
  return id;
}

async function show(pane: BoardPaneApi, choice: AfterSave): Promise<void> {
  if ("open" in choice) {
    pane.showRowOnce(choice.open);
    await pane.openArticle(choice.open);
    return;
  }
  pane.setOpenedArticle(null);
  pane.setViewMode("list");
}

export async function saveArticle(
  pane: BoardPaneApi,
  draft: ComposerDraft,
  deps: SaveArticleDeps,
): Promise<SaveOutcome> {
  const title = draft.title.trim();
  if (title === "") {
    deps.alert(deps.t("board.enterTitle"));
    deps.focusTitle();
    return "invalid";
  }
  if (titleLength(title) > MAX_TITLE_LENGTH) {
    deps.alert(deps.t("board.titleTooLong"));
    return "invalid";
  }

  const editing = pane.composerTarget;
  const openBeforeId = pane.openedArticle?.id ?? null;
  const neighbourId = editing === null ? null : (pane.neighbourOf(editing.id)?.id ?? null);
  deps.setSaving(true);
  try {
    let savedId: string;
    try {
      savedId = await send(pane, draft, title, deps.upload);
    } catch (error) {
      console.error("Failed to save board:", error);
      deps.alert(deps.t("board.saveFailed"));
      return "failed";
    }

    const visible = matchesCurrentFilters(
      {
        title,
        content: draft.content,
        categoryId: draft.categoryId,
        authorId: editing?.author_id ?? pane.currentUser.id,
      },
      pane,
    );
    let list: readonly Article[];
    if (editing !== null && !visible) {
      list = pane.articles.filter((article) => article.id !== editing.id);
      pane.setArticles((articles) => articles.filter((article) => article.id !== editing.id));
      pane.setTotal((total) => Math.max(0, total - 1));
    } else {
      list = (await pane.loadArticles(true)) ?? pane.articles;
    }
    const choice = chooseAfterSave({
      visible,
      editing: editing !== null,
      savedId,
      neighbourId,
      openBeforeId,
      listIds: list.map((article) => article.id),
    });
    // The article is saved by now: a failure to show it is no failed save.
    await show(pane, choice).catch((error: unknown) =>
      console.warn("[Board] showing the saved article failed:", error),
    );
    return "saved";
  } finally {
    deps.setSaving(false);
  }
}
