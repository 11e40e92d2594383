(function(){
 var box=document.getElementById('detail');
 function show(e){var c=e.target.closest&&e.target.closest('td.v');if(c)box.textContent=c.title;}
 document.addEventListener('click',show);
 // The filter of the list of changes keeps its choice while the browser tab lives.
 var filter=document.querySelector('form.filter'),key='tobrix-filter';
 if(!filter)return;
 try{
  var v=sessionStorage.getItem(key);
  if(v==='changed'||v==='flagged')filter.querySelector('input[value='+v+']').checked=true;
 }catch(e){}
 filter.addEventListener('change',function(e){try{sessionStorage.setItem(key,e.target.value);}catch(x){}});
})();
