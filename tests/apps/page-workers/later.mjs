export default 'dynamic';
