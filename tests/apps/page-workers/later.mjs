export default 'dynamic';
export const url = import.meta.url.split('/').pop();
