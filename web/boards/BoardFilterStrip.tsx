// The one-line strip under the search: the scope chip with its menu, one
// chip per category, and the author filter button; a "›" shows while the
// strip can still scroll to the right.
import { Funnel } from "@phosphor-icons/react";
import { clsx } from "clsx";
import { useCallback, useLayoutEffect, useRef, useState, type CSSProperties } from "react";
import { useTranslation } from "react-i18next";

import { useOutsideMouseDown } from "./useOutsideMouseDown";
import type { BoardAuthorFilter, BoardCategory, BoardScope } from "./types";

/** Hidden width at the right end below which the hint is not worth showing. */
const MORE_HINT_SLACK_PX = 4;
const MENU_GAP_PX = 4;

export interface BoardFilterStripProps {
  categories: BoardCategory[];
  scope: BoardScope;
  authorFilter: BoardAuthorFilter;
  showAuthorFilter: boolean;
  chooseCategory: (categoryId: string) => void;
  dropCategory: () => void;
  chooseScope: (uncategorized: boolean) => void;
  onOpenAuthorFilter: () => void;
}

export function BoardFilterStrip(props: BoardFilterStripProps) {
  const { categories, scope, authorFilter, showAuthorFilter } = props;
  const { t } = useTranslation();
  const strip = useRef<HTMLDivElement | null>(null);
  const chip = useRef<HTMLButtonElement | null>(null);
  const menu = useRef<HTMLDivElement | null>(null);
  const [menuAt, setMenuAt] = useState<CSSProperties | null>(null);
  const [moreRight, setMoreRight] = useState(false);

  const closeMenu = useCallback(() => setMenuAt(null), []);
  useOutsideMouseDown([chip, menu], closeMenu, menuAt !== null);

  const measure = useCallback(() => {
    const element = strip.current;
    if (element === null) return;
    setMoreRight(element.scrollWidth - element.clientWidth - element.scrollLeft > MORE_HINT_SLACK_PX);
  }, []);
  useLayoutEffect(() => {
    measure();
    const element = strip.current;
    if (element === null || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [measure, categories, showAuthorFilter]);

  const categoryChosen = scope.categoryId !== null;
  const onScopeChip = () => {
    if (categoryChosen) {
      props.dropCategory();
      return;
    }
    if (menuAt !== null) {
      closeMenu();
      return;
    }
    const box = chip.current?.getBoundingClientRect();
    if (box === undefined) return;
    // Fixed, so the sideways-scrolling strip does not clip it.
    setMenuAt({ position: "fixed", top: box.bottom + MENU_GAP_PX, left: box.left });
  };
  const pickScope = (uncategorized: boolean) => {
    closeMenu();
    props.chooseScope(uncategorized);
  };

  const filterActive = authorFilter.authorIds.length > 0;
  return (
    <div className="board-filters-wrap">
      <div className="board-filters" ref={strip} onScroll={measure}>
        {categories.length > 0 && (
          <>
            <button
              ref={chip}
              type="button"
              className={clsx("board-category-chip scope", !categoryChosen && "active")}
              aria-haspopup={categoryChosen ? undefined : "menu"}
              aria-expanded={categoryChosen ? undefined : menuAt !== null}
              onClick={onScopeChip}
            >
              {scope.uncategorized ? t("board.uncategorized") : t("board.categoryAll")}
              {!categoryChosen && <span className="board-chip-caret"> ▾</span>}
            </button>
            {categories.map((category) => (
              <button
                key={category.id}
                type="button"
                className={clsx("board-category-chip", scope.categoryId === category.id && "active")}
                onClick={() => props.chooseCategory(category.id)}
              >
                {category.name}
              </button>
            ))}
          </>
        )}
        {showAuthorFilter && (
          <>
            {categories.length > 0 && <span className="board-filters-divider" aria-hidden="true" />}
            <button
              type="button"
              className={clsx("board-filter-btn", filterActive && "active")}
              title={t("board.filter")}
              aria-label={t("board.filter")}
              onClick={props.onOpenAuthorFilter}
            >
              <Funnel size={14} weight={filterActive ? "fill" : "regular"} />
              {filterActive && <span className="board-filter-badge">1</span>}
            </button>
          </>
        )}
      </div>
      {moreRight && (
        <span className="board-filters-more" aria-hidden="true">
          ›
        </span>
      )}
      {menuAt !== null && (
        <div className="board-scope-menu" role="menu" ref={menu} style={menuAt}>
          <button
            type="button"
            role="menuitemradio"
            aria-checked={!scope.uncategorized}
            onClick={() => pickScope(false)}
          >
            <span className="board-scope-mark">{scope.uncategorized ? "" : "✓"}</span>
            {t("board.categoryAll")}
          </button>
          <button type="button" role="menuitemradio" aria-checked={scope.uncategorized} onClick={() => pickScope(true)}>
            <span className="board-scope-mark">{scope.uncategorized ? "✓" : ""}</span>
            {t("board.uncategorized")}
          </button>
        </div>
      )}
    </div>
  );
}
