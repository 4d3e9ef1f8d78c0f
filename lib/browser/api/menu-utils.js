'use strict';

// Ordering of menu template items by their `before`, `after`,
// `beforeGroupContaining` and `afterGroupContaining` ids.

const hasOwn = (object, key) =>
  Object.prototype.hasOwnProperty.call(object, key);

function hasConstraints(item) {
  return item.before !== undefined || item.after !== undefined ||
    item.beforeGroupContaining !== undefined ||
    item.afterGroupContaining !== undefined;
}

// Only a separator without constraints of its own divides groups.
function isBoundary(item) {
  return item.type === 'separator' && !hasConstraints(item);
}

function idList(value) {
  return Array.isArray(value) ? value : [];
}

// Visits every node once, each after the nodes its edges name; a cycle is
// cut where the visit meets a node already visited.
function topologicalOrder(count, edges) {
  const visited = new Set();
  const order = [];
  const visit = (node) => {
    if (visited.has(node)) return;
    visited.add(node);
    for (const next of edges.get(node) || []) visit(next);
    order.push(node);
  };
  for (let node = 0; node < count; node++) visit(node);
  return order;
}

function addEdge(edges, from, to) {
  if (!edges.has(from)) edges.set(from, []);
  edges.get(from).push(to);
}

function splitIntoGroups(items) {
  const groups = [[]];
  for (const item of items) {
    if (isBoundary(item)) {
      if (groups[groups.length - 1].length > 0) groups.push([]);
    } else {
      groups[groups.length - 1].push(item);
    }
  }
  if (groups[groups.length - 1].length === 0) groups.pop();
  return groups;
}

function groupIndexWithId(groups, id, except) {
  return groups.findIndex((group, index) =>
    index !== except && group.some((item) => item.id === id));
}

// The index of the first group other than `index` holding one of `ids`, in
// the order of `ids`, or -1.
function firstGroupWithId(groups, ids, index) {
  for (const id of ids) {
    const other = groupIndexWithId(groups, id, index);
    if (other !== -1) return other;
  }
  return -1;
}

// Moves a group into the group that its `before` or `after` ids point to,
// until no group points into another.
function mergeGroups(groups) {
  for (;;) {
    let merged = false;
    for (let index = 0; index < groups.length && !merged; index++) {
      for (const item of groups[index]) {
        const target = firstGroupWithId(groups,
          [...idList(item.before), ...idList(item.after)], index);
        if (target !== -1) {
          // Item by item: spreading a large group into one call overflows
          // the engine's argument limit.
          for (const moved of groups[index]) groups[target].push(moved);
          groups.splice(index, 1);
          merged = true;
          break;
        }
      }
    }
    if (!merged) return groups;
  }
}

function sortGroup(group) {
  const numbers = new Map();
  group.forEach((item, index) => {
    if (item.id !== undefined) numbers.set(item.id, index);
  });
  const edges = new Map();
  group.forEach((item, index) => {
    for (const id of idList(item.before)) {
      if (numbers.has(id)) addEdge(edges, numbers.get(id), index);
    }
    for (const id of idList(item.after)) {
      if (numbers.has(id)) addEdge(edges, index, numbers.get(id));
    }
  });
  return topologicalOrder(group.length, edges).map((index) => group[index]);
}

function sortGroups(groups) {
  const edges = new Map();
  groups.forEach((group, index) => {
    for (const item of group) {
      const before = firstGroupWithId(groups, idList(item.beforeGroupContaining), index);
      if (before !== -1) {
        addEdge(edges, before, index);
        return;
      }
      const after = firstGroupWithId(groups, idList(item.afterGroupContaining), index);
      if (after !== -1) {
        addEdge(edges, index, after);
        return;
      }
    }
  });
  return topologicalOrder(groups.length, edges).map((index) => groups[index]);
}

function sortMenuItems(items) {
  const boundaries = items.filter(isBoundary);
  const groups = sortGroups(mergeGroups(splitIntoGroups(items)).map(sortGroup));
  const result = [];
  let nextBoundary = 0;
  groups.forEach((group, position) => {
    if (position > 0 && group.length > 0) {
      result.push(nextBoundary < boundaries.length ?
        boundaries[nextBoundary++] : { type: 'separator' });
    }
    for (const item of group) result.push(item);
  });
  return result;
}

module.exports = { sortMenuItems, hasOwn };
